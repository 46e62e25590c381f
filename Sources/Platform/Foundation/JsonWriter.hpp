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

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstring>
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

// A key given as a string literal, `N - 1` bytes, is written where the call is inlined, for the one
// length there: its bytes copied from the literal in pieces of a fixed size, and its checks worked
// out from whole words loaded from the literal, which the compiler reads as constants.
inline constexpr std::size_t longestLiteralKey = 24;

[[gnu::always_inline]] inline std::uint64_t literalWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;  // the first byte lowest
}

// Whether none of the eight bytes of `word` is a control character, '"', '\\' or from 0x80 up.
[[gnu::always_inline]] inline bool plainWord(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below0x20 = (word - ones * 0x20) & ~word & highs;
    return ((word & highs) | below0x20 | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'))) == 0;
}

// Whether the literal key `key` (without its NUL) is one to write as it is: not empty, at most
// longestLiteralKey bytes, plain ASCII with nothing to escape, no NUL inside.
template <std::size_t N>
[[gnu::always_inline]] inline bool plainLiteralKey(const char (&key)[N]) {
    constexpr std::size_t length = N - 1;
    if constexpr (length == 0 || length > longestLiteralKey) {
        return false;
    } else if constexpr (length >= 8) {
        // Whole words, the last one overlapping the one before.
        bool plain = plainWord(literalWord(key + length - 8));
        for (std::size_t i = 0; i + 8 < length; i += 8) plain = plain && plainWord(literalWord(key + i));
        return plain;
    } else {
        bool plain = true;
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(key[i]);
            plain = plain && byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
        }
        return plain;
    }
}

// The first eight bytes of a literal key as one number, the first byte highest, zero bytes after a
// shorter key (as detail::leadingWord gives it).
template <std::size_t N>
[[gnu::always_inline]] inline std::uint64_t literalLeadingWord(const char (&key)[N]) {
    constexpr std::size_t length = N - 1;
    if constexpr (length >= 8) {
        return __builtin_bswap64(literalWord(key)) ;
    } else {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < length; ++i)
            word |= std::uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
        return word;
    }
}

// The text being written. `text` is grown ahead of the writing in blocks that stay in the cache
// until they are written over, and cut to the bytes written when the text is taken; bytes go in
// through a plain store, with no check of the string's own size each time.
class WriterOutput {
public:
    // Room for `bytes` more bytes at the end.
    [[gnu::always_inline]] char* room(std::size_t bytes) {
        if (text_.size() - used_ < bytes) [[unlikely]]
            grow(bytes);
        return text_.data() + used_;
    }
    [[gnu::always_inline]] void push_back(char c) {
        *room(1) = c;
        ++used_;
    }
    [[gnu::always_inline]] void append(const char* bytes, std::size_t count) {
        if (count == 0) return;  // an empty view may have no bytes at all
        copy(room(count), bytes, count);
        used_ += count;
    }
    // `count` bytes, at least one Word and at most two, as the Word at each end (they may overlap).
    template <class Word>
    [[gnu::always_inline]] static void copyEnds(char* to, const char* from, std::size_t count) {
        Word head;
        Word tail;
        std::memcpy(&head, from, sizeof(Word));
        std::memcpy(&tail, from + count - sizeof(Word), sizeof(Word));
        std::memcpy(to, &head, sizeof(Word));
        std::memcpy(to + count - sizeof(Word), &tail, sizeof(Word));
    }
    // `count` bytes (at least one) from `from` to `to`: short runs, most keys and many values,
    // in two overlapping loads and stores rather than a call.
    [[gnu::always_inline]] static void copy(char* to, const char* from, std::size_t count) {
        if (count >= 16) {
            std::memcpy(to, from, count);
        } else if (count >= 8) {
            copyEnds<std::uint64_t>(to, from, count);
        } else if (count >= 4) {
            copyEnds<std::uint32_t>(to, from, count);
        } else {
            to[0] = from[0];
            to[count / 2] = from[count / 2];
            to[count - 1] = from[count - 1];
        }
    }
    void append(const char* from, const char* to) { append(from, static_cast<std::size_t>(to - from)); }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    WriterOutput& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }
    // Marks `count` bytes written at room()'s position.
    void wrote(std::size_t count) { used_ += count; }
    // Drops the bytes written from `size` on.
    void truncate(std::size_t size) { used_ = size; }

    std::size_t size() const { return used_; }
    const char* data() const { return text_.data(); }
    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    std::string take() {
        text_.resize(used_);
        used_ = 0;
        return std::move(text_);
    }

private:
    // Doubling keeps appends amortised constant; a small first block keeps a small document cheap
    // (the room is zero-filled as it grows). Within the reserved capacity the room grows in steps
    // of a few pages: going past it would move the whole text to a new block.
    void grow(std::size_t bytes);

    std::string text_;
    std::size_t used_ = 0;
};

// Appends `text` as a quoted JSON string in the stored form, bytes that are not valid UTF-8 written
// as U+FFFD (one per maximal ill-formed subsequence). Returns whether the text went in as it is.
bool appendQuoted(WriterOutput& out, std::string_view text);

// Writes the shortest text of a ShortFloat's double (finite, at most 1e38 in size) at `out`, at most
// 24 bytes; returns the end.
char* formatShortFloat(float value, char* out);

// Fails with std::logic_error: the writer was used out of turn.
[[noreturn]] void writerMisuse(const char* what);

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
    [[gnu::always_inline]] void startObject();
    // An object whose keys are written in the order the caller gives them, for the few stored
    // formats that fix their own member order. The caller writes each key once.
    [[gnu::always_inline]] void startObjectInWrittenOrder();
    [[gnu::always_inline]] void endObject();
    [[gnu::always_inline]] void startArray();
    [[gnu::always_inline]] void endArray();
    // The next key of the current object; it must sort after the object's previous key.
    void key(std::string_view key);

    [[gnu::always_inline]] void null();
    [[gnu::always_inline]] void boolean(bool value);
    [[gnu::always_inline]] void integer(std::int64_t value);
    [[gnu::always_inline]] void unsignedInteger(std::uint64_t value);
    // Fails with EncodingError when `value` is not finite.
    void number(double value);
    [[gnu::always_inline]] void number(ShortFloat value);
    [[gnu::always_inline]] void string(std::string_view text);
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
        if (detail::plainLiteralKey(key)) {
            literalKey(key);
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

    // A key that detail::plainLiteralKey takes.
    template <std::size_t N>
    [[gnu::always_inline]] void literalKey(const char (&key)[N]);
    template <class T>
    [[gnu::always_inline]] void valueOf(std::string_view key, const T& value) {
        try {
            if constexpr (isScalar<T>) {
                scalar(value);
            } else {
                this->value(value);
            }
        } catch (const EncodingError& error) {
            throw error.within(CodingPath(key));
        }
    }
    // The values `scalar` writes: each one call of the writer, put together where it is called.
    template <class T>
    static consteval bool scalarType() {
        if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>) {
            return false;
        } else {
            return std::is_same_v<T, bool> || std::is_convertible_v<const T&, std::string_view> ||
                   std::is_integral_v<T> || std::is_floating_point_v<T> || std::is_same_v<T, Instant> ||
                   std::is_same_v<T, ShortFloat> || (std::is_enum_v<T> && requires { EnumText<T>::cases; });
        }
    }
    template <class T>
    static constexpr bool isScalar = scalarType<T>();
    template <class T>
    [[gnu::always_inline]] void scalar(const T& value);
    static constexpr std::size_t prefetchAhead = 2;

    std::unique_ptr<State> state_;
};

// The writer's state, here so that the writing of each value is put together where it is called.
struct Writer::State {
    struct Level {
        bool object;
        bool keyWritten;  // an object's key waits for its value
        bool hasKey;      // the object has had a key; the array has had an element
        bool ascending;   // the object's keys must come in ascending byte order
        // The object's previous key: its bytes in the output when they went in as they are,
        // otherwise a copy.
        std::optional<std::size_t> lastKeyStart;
        std::size_t lastKeySize = 0;
        std::string lastKey;
        std::uint64_t lastWord = 0;  // detail::leadingWord of the previous key
    };

    detail::WriterOutput output;
    std::vector<Level> levels;
    std::size_t depth = 0;  // levels in use; `levels` keeps the others for their key buffers
    bool rootWritten = false;
    // Values are checked and nothing is written.
    bool checking = false;
    std::string scratch;

    [[gnu::always_inline]] Level* top() { return depth == 0 ? nullptr : &levels[depth - 1]; }

    // Checks that a value may come here, marks its place as used and writes the comma before an
    // array's second and later elements (an object's members get theirs with their keys).
    [[gnu::always_inline]] void beforeValue() {
        if (Level* level = top()) {
            if (level->object) {
                if (!level->keyWritten) detail::writerMisuse("a value inside an object needs a key first");
                level->keyWritten = false;
            } else {
                if (level->hasKey && !checking) output.push_back(',');
                level->hasKey = true;
            }
        } else {
            if (rootWritten) detail::writerMisuse("only one value may be written");
            rootWritten = true;
        }
    }

    [[gnu::always_inline]] void open(bool object, bool ascending = true) {
        beforeValue();
        if (depth == levels.size()) levels.emplace_back();
        Level& level = levels[depth++];
        level.object = object;
        level.keyWritten = false;
        level.hasKey = false;
        level.ascending = ascending;
        if (!checking) output.push_back(object ? '{' : '[');
    }

    [[gnu::always_inline]] void close(bool object) {
        Level* level = top();
        if (level == nullptr || level->object != object)
            detail::writerMisuse(object ? "no object to end" : "no array to end");
        if (level->keyWritten) detail::writerMisuse("a key without a value");
        --depth;
        if (!checking) output.push_back(object ? '}' : ']');
    }

    // Fails unless `key` sorts after the level's previous key, whose first eight bytes tie with or
    // come after its own.
    [[gnu::noinline]] void checkOrder(const Level& level, std::string_view key) const;
    // Keeps a copy of `key` as the level's previous key, for a checking writer.
    [[gnu::noinline]] static void keepKey(Level& level, std::string_view key);

    void key(std::string_view key);

    // A plain key given as a string literal (see detail::plainLiteralKey): the comma, the quoted key
    // and the colon written in stores of fixed sizes.
    template <std::size_t N>
    [[gnu::always_inline]] void key(const char (&key)[N]) {
        constexpr std::size_t size = N - 1;
        const std::uint64_t word = detail::literalLeadingWord(key);
        Level* level = top();
        if (level == nullptr || !level->object) detail::writerMisuse("a key outside an object");
        if (level->keyWritten) detail::writerMisuse("two keys in a row");
        if (level->hasKey && level->ascending && !(word > level->lastWord)) checkOrder(*level, {key, size});
        level->lastWord = word;
        const bool first = !level->hasKey;
        level->hasKey = true;
        level->keyWritten = true;
        if (checking) {
            keepKey(*level, {key, size});
            return;
        }
        char* out = output.room(size + 4);
        *out = ',';
        const std::size_t comma = first ? 0 : 1;
        out += comma;
        out[0] = '"';
        std::memcpy(out + 1, key, size);
        out[size + 1] = '"';
        out[size + 2] = ':';
        level->lastKeyStart = output.size() + comma + 1;
        level->lastKeySize = size;
        output.wrote(comma + size + 3);
    }

    [[gnu::always_inline]] void writeText(std::string_view text) {
        if (!checking) detail::appendQuoted(output, text);
    }

    // A literal ("null", "true", "false") in one store of a known size, its terminating NUL
    // written past the end and left there.
    template <std::size_t N>
    [[gnu::always_inline]] void literal(const char (&text)[N]) {
        std::memcpy(output.room(N), text, N);
        output.wrote(N - 1);
    }

    template <class Integer>
    [[gnu::always_inline]] void integer(Integer value) {
        beforeValue();
        if (checking) return;
        char* out = output.room(24);
        output.wrote(static_cast<std::size_t>(std::to_chars(out, out + 24, value).ptr - out));
    }

    // A sorted tree's objects go out in ascending key order; an ordered tree's in insertion order.
    template <class Dom>
    void writeDom(const Dom& value);

    [[gnu::always_inline]] void null() {
        beforeValue();
        if (!checking) literal("null");
    }

    [[gnu::always_inline]] void boolean(bool value) {
        beforeValue();
        if (!checking) {
            if (value) {
                literal("true");
            } else {
                literal("false");
            }
        }
    }

    void number(double value);

    // Near the top of the float range the double of a ShortFloat may be the float's own value
    // instead; there it is taken the long way.
    [[gnu::always_inline]] void number(ShortFloat value) {
        if (!std::isfinite(value.value)) detail::throwNonFinite(value.value);
        if (std::abs(value.value) > 1e38f) {
            number(detail::shortFloatValue(value.value));
            return;
        }
        beforeValue();
        if (checking) return;
        const auto bits = std::bit_cast<std::uint32_t>(value.value);
        const std::uint32_t index = (bits * 0x9E37'79B1u) >> (32 - floatTextBits);
        FloatText& known = floatTexts[index];
        char* out = output.room(sizeof known.text);
        const std::uint64_t entry = std::uint64_t{1} << index;
        if ((floatTextsUsed & entry) != 0 && known.bits == bits) {
            std::memcpy(out, known.text, sizeof known.text);
            output.wrote(known.size);
            return;
        }
        const auto size = static_cast<std::size_t>(detail::formatShortFloat(value.value, out) - out);
        floatTextsUsed |= entry;
        known.bits = bits;
        known.size = static_cast<std::uint8_t>(size);
        std::memcpy(known.text, out, size);
        output.wrote(size);
    }

    // The texts of floats written lately, by a hash of their bits: the bounds of a tree's nodes
    // repeat their neighbours' (a column's left edge and width, a line's height), and a text found
    // here is copied rather than worked out again. A float's text (at most 18 bytes: a sign, nine
    // digits and six zeros, a point and a zero) fits an entry.
    // The entries are left as they are until used (the state is made without filling them), and
    // `floatTextsUsed` has a bit for each entry that has been.
    struct FloatText {
        std::uint32_t bits;
        std::uint8_t size;
        char text[24];
    };
    static constexpr int floatTextBits = 6;
    std::array<FloatText, std::size_t{1} << floatTextBits> floatTexts;
    std::uint64_t floatTextsUsed = 0;
};



inline void Writer::startObject() { state_->open(true); }

inline void Writer::startObjectInWrittenOrder() { state_->open(true, false); }

inline void Writer::endObject() { state_->close(true); }

inline void Writer::startArray() { state_->open(false); }

inline void Writer::endArray() { state_->close(false); }

template <std::size_t N>
inline void Writer::literalKey(const char (&key)[N]) {
    state_->key(key);
}

inline void Writer::null() { state_->null(); }

inline void Writer::boolean(bool value) { state_->boolean(value); }

inline void Writer::integer(std::int64_t value) { state_->integer(value); }

inline void Writer::unsignedInteger(std::uint64_t value) { state_->integer(value); }

inline void Writer::number(ShortFloat value) { state_->number(value); }

inline void Writer::string(std::string_view text) {
    state_->beforeValue();
    state_->writeText(text);
}

template <class T>
inline void Writer::scalar(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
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
    } else {
        static_assert(std::is_enum_v<T> && requires { EnumText<T>::cases; });
        string(detail::enumTextOf(value));
    }
}

template <class T>
void Writer::value(const T& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        json(value);
    } else if constexpr (isScalar<T>) {
        scalar(value);
    } else if constexpr (detail::IsVectorForWriter<T>::value) {
        startArray();
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Large records (tree nodes) are read field by field out of their memory order: their
            // bytes are asked for a few records ahead.
            using Element = typename T::value_type;
            if constexpr (sizeof(Element) >= 256) {
                if (i + prefetchAhead < value.size()) {
                    const auto* ahead = reinterpret_cast<const char*>(&value[i + prefetchAhead]);
                    for (std::size_t offset = 0; offset < sizeof(Element); offset += 64)
                        __builtin_prefetch(ahead + offset);
                }
            }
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
