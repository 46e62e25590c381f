#pragma once

// The streaming writer for large records: JSON text written straight from the structs, with no
// value tree in between.
//
// A record that large collections hold (tree nodes, events) provides, beside its toJson,
//
//     void writeJson(Platform::Json::Writer& writer) const;
//
// writing one JSON value (usually an object: startObject, set/setOptional in ascending key order,
// endObject). Json::write(record) then gives the same bytes as Json::dump(record.toJson()):
//
// - Keys of an object must be written in ascending byte order, the order Json::dump writes them
//   in; a key that does not sort after the one before it fails with EncodingError, so a writer
//   cannot drift silently from the stored form.
// - Numbers, texts and escapes are written exactly as Json::dump writes them: doubles in the
//   shortest text that reads back to the same double ("0.1", "2.0", "1e-05", "1.5e+300"), integers
//   exact, texts with only '"', '\\' and control characters escaped, bytes that are not valid
//   UTF-8 written as U+FFFD. A non-finite number or an enumeration value without text fails with
//   EncodingError whose coding path names it.
// - Members that are small records with only a toJson are written through it (Writer::json).
//
// A writer that failed is left part-way and is not to be used again. The header does not include the
// JSON library the writer runs on.

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Platform::Json {

// A float written in the shortest decimal text that reads back to the same float ("0.1" rather
// than 0.10000000149011612): as a JSON number, the double nearest that text; near the largest
// float, where that double would lie beyond the float range, the float's exact value. Reads back
// as a float. Json::encode and the writer give the same text for it.
struct ShortFloat {
    float value = 0;
};

// A record with a streaming form: writes itself as one JSON value.
template <class T>
concept StreamEncodable = requires(const T& value, Writer& writer) { value.writeJson(writer); };

namespace detail {
[[noreturn]] void throwUnlistedEnumValue(long long value);

[[noreturn]] void throwNonFinite(double value);

// The double a ShortFloat stands for.
double shortFloatValue(float value);

template <class E>
std::string_view enumTextOf(E value) {
    for (const auto& [candidate, text] : EnumText<E>::cases)
        if (candidate == value) return text;
    throwUnlistedEnumValue(static_cast<long long>(value));
}

// A key given as a string literal, put together where the call is inlined: its quoted form with the
// colon (`"key":`), and its first eight bytes as one number, the first byte highest (zero bytes after
// a shorter key). Work that depends on the key's length is done at each call site, for the one
// length there, rather than in shared code that meets every length.
struct QuotedKey {
    static constexpr std::size_t longest = 28;
    char bytes[32] = {};
    std::size_t size = 0;  // bytes used: the key and three more
    std::uint64_t word = 0;

    // False for a key that is empty, longer than `longest` or not plain ASCII with nothing to escape.
    [[gnu::always_inline]] bool assign(std::string_view key) {
        if (key.empty() || key.size() > longest) return false;
        for (const char c : key) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') return false;
        }
        bytes[0] = '"';
        for (std::size_t i = 0; i < key.size(); ++i) bytes[i + 1] = key[i];
        bytes[key.size() + 1] = '"';
        bytes[key.size() + 2] = ':';
        size = key.size() + 3;
        for (std::size_t i = 0; i < 8 && i < key.size(); ++i)
            word |= std::uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
        return true;
    }
    std::string_view key() const { return {bytes + 1, size - 3}; }
};

template <class T>
struct IsVectorForWriter : std::false_type {};
template <class T, class A>
struct IsVectorForWriter<std::vector<T, A>> : std::true_type {};
template <class>
inline constexpr bool writerUnsupported = false;
}  // namespace detail

class Writer {
public:
    // A writer writes the text; a checking one fails where writing would fail (a non-finite number,
    // an enumeration value without text, keys out of order) and writes nothing.
    enum class Mode { write, check };

    explicit Writer(Mode mode = Mode::write);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // An object whose keys must come in ascending byte order (the stored form of Json::dump).
    void startObject();
    // An object whose keys are written in the order the caller gives them, for the few stored
    // formats that fix their own member order. The caller writes each key once.
    void startObjectInWrittenOrder();
    void endObject();
    void startArray();
    void endArray();
    // The next key of the current object; it must sort after the object's previous key.
    void key(std::string_view key);

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    // Fails with EncodingError when `value` is not finite.
    void number(double value);
    void number(ShortFloat value);
    void string(std::string_view text);
    // A value tree, written as Json::dump writes it.
    void json(const nlohmann::json& value);
    // A value tree whose objects keep their keys in insertion order, each object written as
    // startObjectInWrittenOrder writes it.
    void json(const nlohmann::ordered_json& value);

    // Writes `value` as one JSON value: bool, texts, integers, double, float, Instant, a text
    // enumeration, std::vector of these, a StreamEncodable record, or a record with a toJson.
    template <class T>
    void value(const T& value);

    // `key`, then `value`; a failure while writing `value` names `key` in its coding path.
    template <class T>
    void set(std::string_view key, const T& value) {
        this->key(key);
        valueOf(key, value);
    }
    // The same for a key written as a string literal, the usual case.
    template <class T, std::size_t N>
    [[gnu::always_inline]] void set(const char (&key)[N], const T& value) {
        const std::string_view text(key);
        if (detail::QuotedKey quoted; N <= detail::QuotedKey::longest + 1 && quoted.assign(text)) {
            this->key(quoted);
            valueOf(text, value);
        } else {
            set(text, value);
        }
    }

    // Writes the member only when `value` is present.
    template <class T>
    void setOptional(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, *value);
    }
    template <class T, std::size_t N>
    [[gnu::always_inline]] void setOptional(const char (&key)[N], const std::optional<T>& value) {
        if (value) set(key, *value);
    }

    // The text written so far; the writer is empty afterwards.
    std::string take();

private:
    struct State;
    static std::size_t& lastSize();

    void key(const detail::QuotedKey& key);
    template <class T>
    void valueOf(std::string_view key, const T& value) {
        try {
            this->value(value);
        } catch (const EncodingError& error) {
            throw error.within(CodingPath(key));
        }
    }

    std::unique_ptr<State> state_;
};

template <class T>
void Writer::value(const T& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        json(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        boolean(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        string(std::string_view(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        integer(value);
    } else if constexpr (std::is_integral_v<T>) {
        unsignedInteger(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        number(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, Instant>) {
        number(value.secondsSinceReference);
    } else if constexpr (std::is_same_v<T, ShortFloat>) {
        number(value);
    } else if constexpr (std::is_enum_v<T> && requires { EnumText<T>::cases; }) {
        string(detail::enumTextOf(value));
    } else if constexpr (detail::IsVectorForWriter<T>::value) {
        startArray();
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                this->value(value[i]);
            } catch (const EncodingError& error) {
                throw error.within(CodingPath::index(i));
            }
        }
        endArray();
    } else if constexpr (StreamEncodable<T>) {
        value.writeJson(*this);
    } else if constexpr (requires { { value.toJson() } -> std::same_as<nlohmann::json>; }) {
        json(value.toJson());
    } else {
        static_assert(detail::writerUnsupported<T>, "this type has no JSON form");
    }
}

// The JSON text of `value` through the streaming writer: the same bytes as Json::dump of its
// value tree.
template <class T>
std::string write(const T& value) {
    Writer writer;
    writer.value(value);
    return writer.take();
}

// Fails as write(value) would fail, without building the text: for callers that only need to know
// that the value has a JSON form.
template <class T>
void check(const T& value) {
    Writer writer(Writer::Mode::check);
    writer.value(value);
    (void)writer.take();
}

}  // namespace Platform::Json
