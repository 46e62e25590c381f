#pragma once

// The streaming reader for large records: JSON text read straight into the structs, with no value
// tree in between.
//
// A record that large collections hold provides, beside its fromJson,
//
//     static T readJson(Platform::Json::Reader& reader);
//
// usually `auto members = reader.object();` followed by `members.required<...>("key")` and
// `members.optional<...>("key")`. Json::read<T>(text) reads a whole text as T.
//
// The reader checks the whole text before anything is read from it, under the same rules as
// Json::parse (see Json.hpp): one value in valid UTF-8 with only white space around it, no NUL
// byte, nesting no deeper than Json::maximumDepth, no key twice in an object, numbers within the
// range of a double. Values read as Json::decode reads them: the same types, the same integer and
// range rules, the same failures with the same coding paths, built only when something fails.
// Members are found fastest when asked for in ascending key order, the order the writer gives them.

#include "Platform/Foundation/Json.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Platform::Json {

class Reader;

namespace detail {
// Byte-order comparison of two short texts such as keys, which mostly differ in their first bytes.
// Eight bytes at a time, while both texts have them, are compared as one number: keys of a record
// often share a prefix ("is_editable", "is_enabled"), which a loop over the bytes would step
// through one unpredictable branch at a time.
[[gnu::always_inline]] inline int compareKeys(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    for (; i + 8 <= common; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y ? -1 : 1;
        }
    }
    for (; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The first eight bytes of a text as a number, zero bytes after a shorter text, the first byte
// highest. Two texts whose numbers differ are in the order of their numbers.
[[gnu::always_inline]] inline std::uint64_t leadingWord(std::string_view text) {
    std::uint64_t word = 0;
    const std::size_t count = text.size() < 8 ? text.size() : 8;
    for (std::size_t i = 0; i < count; ++i)
        word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (56 - 8 * i);
    return word;
}

// Converts to T by calling `make`: lets a container construct an element in place from a
// function's result.
template <class T, class Make>
struct MadeBy {
    Make make;
    operator T() { return make(); }
};
}  // namespace detail

// A record with a streaming form: reads itself from the value at the reader's position.
template <class T>
concept StreamDecodable = requires(Reader& reader) {
    { T::readJson(reader) } -> std::same_as<T>;
};

class Reader {
public:
    // Checks `text` under the rules above; fails with DecodingError (dataCorrupted) whose coding
    // path names the offending value where there is one.
    explicit Reader(std::string_view text);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The members of one object, read by key.
    class Object {
    public:
        // The value under `key`: missing is keyNotFound, null is valueNotFound, and a value that
        // does not read as T fails as Reader::read does, with `key` in front of the coding path.
        template <class T>
        [[gnu::always_inline]] T required(std::string_view key) {
            const std::size_t value = find(key);
            if (value == notFound) detail::throwKeyNotFound(key);
            if (reader_->tokens_[value].type == Token::Type::null) detail::throwValueNotFound(key);
            return readValue<T>(key, value);
        }

        // The value under `key`, absent when the key is missing or null.
        template <class T>
        [[gnu::always_inline]] std::optional<T> optional(std::string_view key) {
            const std::size_t value = find(key);
            if (value == notFound || reader_->tokens_[value].type == Token::Type::null) return std::nullopt;
            return readValue<T>(key, value);
        }

        // Whether the object has a member under `key`.
        bool contains(std::string_view key) { return find(key) != notFound; }

        // How many members the object has.
        std::size_t size() const { return reader_->tokens_[start_].size; }

    private:
        friend class Reader;
        static constexpr std::size_t notFound = static_cast<std::size_t>(-1);

        Object(Reader& reader, std::size_t start);

        // The value at `value` as T. A boolean, a number or a string that reads as T is read here,
        // inline; anything else, failures included, goes through Reader::read.
        template <class T>
        [[gnu::always_inline]] T readValue(std::string_view key, std::size_t value) {
            const Token& token = reader_->tokens_[value];
            if constexpr (std::is_same_v<T, bool>) {
                if (token.type == Token::Type::boolean) return token.flag;
            } else if constexpr (std::is_integral_v<T>) {
                if (token.type == Token::Type::unsignedInteger && std::in_range<T>(token.unsignedValue))
                    return static_cast<T>(token.unsignedValue);
                if (token.type == Token::Type::negativeInteger && std::in_range<T>(token.signedValue))
                    return static_cast<T>(token.signedValue);
            } else if constexpr (std::is_same_v<T, float>) {
                if (token.type == Token::Type::number && token.doubleValue >= -std::numeric_limits<float>::max() &&
                    token.doubleValue <= std::numeric_limits<float>::max())
                    return static_cast<float>(token.doubleValue);
            } else if constexpr (std::is_same_v<T, double>) {
                if (token.type == Token::Type::number) return token.doubleValue;
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (token.type == Token::Type::string) return std::string(token.text, token.size);
            }
            return readAt<T>(key, value);
        }

        template <class T>
        [[gnu::noinline]] T readAt(std::string_view key, std::size_t value) {
            const std::size_t saved = reader_->position_;
            reader_->position_ = value;
            T result = detail::withinKey(key, [&] { return reader_->read<T>(); });
            reader_->position_ = saved;
            return result;
        }

        // The position of the value under `key`, or notFound. Keys in ascending order asked for in
        // ascending order are settled here: each is the next key, or is missing when it falls
        // between the key before and the next one, which their first eight bytes mostly tell.
        [[gnu::always_inline]] std::size_t find(std::string_view key) {
            if (sorted_) {
                const std::uint64_t word = detail::leadingWord(key);
                if (word < nextWord_ && word > previousWord_) return notFound;
                const int order = next_ == end_ ? -1 : detail::compareKeys(key, nextKey_);
                if (order == 0) {
                    const std::size_t value = next_ + 1;
                    advance(reader_->after(value));
                    return value;
                }
                if (order < 0 && (previousKey_.data() == nullptr || detail::compareKeys(key, previousKey_) > 0))
                    return notFound;
            }
            return search(key);
        }
        // The rest of `find`: past keys nobody asks for, keys out of order, or asked for out of order.
        std::size_t search(std::string_view key);
        // Moves the next key to look at to `position`.
        [[gnu::always_inline]] void advance(std::size_t position) {
            previousKey_ = nextKey_;
            previousWord_ = nextWord_;
            setNext(position);
        }
        [[gnu::always_inline]] void setNext(std::size_t position) {
            next_ = position;
            if (position != end_) {
                nextKey_ = reader_->text(reader_->tokens_[position]);
                nextWord_ = reader_->leadingWord(nextKey_);
            } else {
                nextWord_ = std::numeric_limits<std::uint64_t>::max();  // past every key
            }
        }

        Reader* reader_;
        std::size_t start_;             // the object's opening token
        std::size_t end_;               // its closing token
        std::size_t next_;              // the next key to look at
        std::string_view nextKey_;      // its text, when it is not `end_`
        std::string_view previousKey_;  // the key before `next_`, if there is one
        std::uint64_t nextWord_;        // leadingWord of the next key; the largest at `end_`
        std::uint64_t previousWord_ = 0;  // leadingWord of the key before, 0 before the first
        bool sorted_;                   // the object's keys are in ascending order
    };

    // Reads the value at the reading position as T, and moves past it: bool, std::string, any
    // integer type, double, float, Instant, nlohmann::json, a text enumeration, std::vector of any
    // of these, a StreamDecodable record, or a record with only a fromJson (through a value tree).
    template <class T>
    T read();

    // The object at the reading position; the position moves past it.
    Object object();

    // Whether the value at the reading position is null.
    bool atNull() const { return tokens_[position_].type == Token::Type::null; }

    // Moves past the value at the reading position.
    void skip() { position_ = after(position_); }

private:
    struct Token {
        enum class Type : std::uint8_t {
            null,
            boolean,
            unsignedInteger,  // a JSON integer from 0 to 2^64 - 1
            negativeInteger,  // a JSON integer from -2^63 to -1, and -0
            number,           // any other JSON number
            string,
            key,
            startObject,
            endObject,
            startArray,
            endArray,
        };
        explicit Token(Type type_) : type(type_), text(nullptr) {}

        Type type;
        bool flag = false;       // a boolean's value; whether an object's keys are in ascending order
        std::uint32_t size = 0;  // a text's bytes; an object's members or an array's elements
        union {
            const char* text;
            std::uint64_t unsignedValue;
            std::int64_t signedValue;
            double doubleValue;
            std::size_t end;  // the closing token of an object or array
        };
    };
    friend class TapeBuilder;

    // The tokens of a text, appended one by one while it is parsed: an append is a comparison and
    // stores, with the growing out of line.
    class Tokens {
    public:
        Tokens() = default;
        Tokens(Tokens&& other) noexcept
            : data_(std::exchange(other.data_, nullptr)),
              size_(std::exchange(other.size_, 0)),
              capacity_(std::exchange(other.capacity_, 0)) {}
        Tokens& operator=(Tokens&& other) noexcept {
            if (this != &other) {
                std::free(data_);
                data_ = std::exchange(other.data_, nullptr);
                size_ = std::exchange(other.size_, 0);
                capacity_ = std::exchange(other.capacity_, 0);
            }
            return *this;
        }
        ~Tokens() { std::free(data_); }

        Token& operator[](std::size_t position) { return data_[position]; }
        const Token& operator[](std::size_t position) const { return data_[position]; }
        std::size_t size() const { return size_; }
        std::size_t capacity() const { return capacity_; }
        void clear() { size_ = 0; }
        // Room for `capacity` tokens; fails with std::bad_alloc.
        void reserve(std::size_t capacity);
        // A new last token of type `type`, its other fields zero. The caller sets them in place: a
        // token put together elsewhere and copied here would be read back as a whole right after
        // its fields were written one by one, which stalls the processor.
        [[gnu::always_inline]] Token& push(Token::Type type) {
            if (size_ == capacity_) [[unlikely]]
                reserve(capacity_ * 2 + 64);
            Token* token = data_ + size_++;
            token->type = type;
            token->flag = false;
            token->size = 0;
            token->unsignedValue = 0;
            return *token;
        }

    private:
        // Tokens are trivially copyable, so the block is grown with realloc.
        Token* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };
    static_assert(std::is_trivially_copyable_v<Token>);

    // Memory a finished reader leaves to the next one on its thread.
    struct Spare;
    static Spare& spare();

    [[gnu::always_inline]] std::size_t after(std::size_t position) const {
        const Token& token = tokens_[position];
        return (token.type == Token::Type::startObject || token.type == Token::Type::startArray) ? token.end + 1
                                                                                                 : position + 1;
    }
    const Token& current() const { return tokens_[position_]; }
    std::string_view text(const Token& token) const { return {token.text, token.size}; }
    // detail::leadingWord of a text in the reader's copy, which holds at least eight bytes from
    // the start of any of its texts: one load.
    [[gnu::always_inline]] static std::uint64_t leadingWord(std::string_view text) {
        std::uint64_t word;
        std::memcpy(&word, text.data(), sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        if (text.size() >= 8) return word;
        return text.empty() ? 0 : word & ~(~std::uint64_t{0} >> (8 * text.size()));
    }

    // Tokens of `text`, the reader's copy, through the parser; fails as the constructor does.
    [[gnu::noinline]] void parse(std::string_view text);
    nlohmann::json tree(std::size_t position) const;
    [[noreturn]] void mismatch(std::string_view expected) const;
    [[noreturn]] void integerOutOfRange(int bits, bool isSigned) const;
    [[noreturn]] void floatOutOfRange() const;
    double numberValue() const;
    // A StreamDecodable record at the reading position. Kept apart from read, whose many returns
    // kept the compiler from building the record in the caller's place: each was moved once more.
    template <class T>
    T readRecord() {
        const std::size_t next = after(position_);
        T result = T::readJson(*this);
        position_ = next;
        return result;
    }

    std::string buffer_;  // the text, its strings unescaped in place
    Tokens tokens_;
    std::size_t position_ = 0;
};

template <class T>
T Reader::read() {
    const Token& token = current();
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        nlohmann::json result = tree(position_);
        skip();
        return result;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (token.type != Token::Type::boolean) mismatch("a boolean");
        ++position_;
        return token.flag;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (token.type != Token::Type::string) mismatch("a string");
        ++position_;
        return std::string(token.text, token.size);
    } else if constexpr (std::is_integral_v<T>) {
        constexpr int bits = std::numeric_limits<T>::digits + std::is_signed_v<T>;
        if (token.type == Token::Type::unsignedInteger) {
            if (!std::in_range<T>(token.unsignedValue)) integerOutOfRange(bits, std::is_signed_v<T>);
            ++position_;
            return static_cast<T>(token.unsignedValue);
        }
        if (token.type == Token::Type::negativeInteger) {
            if (!std::in_range<T>(token.signedValue)) integerOutOfRange(bits, std::is_signed_v<T>);
            ++position_;
            return static_cast<T>(token.signedValue);
        }
        mismatch("an integer");
    } else if constexpr (std::is_same_v<T, double>) {
        double result = numberValue();
        ++position_;
        return result;
    } else if constexpr (std::is_same_v<T, float>) {
        double result = numberValue();
        if (!(result >= -std::numeric_limits<float>::max() && result <= std::numeric_limits<float>::max()))
            floatOutOfRange();
        ++position_;
        return static_cast<float>(result);
    } else if constexpr (std::is_same_v<T, Instant>) {
        double result = numberValue();
        ++position_;
        return Instant(result);
    } else if constexpr (TextEnumeration<T>) {
        if (token.type != Token::Type::string) mismatch("a string");
        if (auto result = enumFromText<T>(text(token))) {
            ++position_;
            return *result;
        }
        detail::throwUnknownText(text(token));
    } else if constexpr (detail::IsVector<T>::value) {
        if (token.type != Token::Type::startArray) mismatch("an array");
        const std::size_t end = token.end;
        T result;
        result.reserve(token.size);
        ++position_;
        using Element = typename T::value_type;
        for (std::size_t i = 0; position_ != end; ++i) {
            auto element = [&] { return detail::withinIndex(i, [&] { return read<Element>(); }); };
            if constexpr (StreamDecodable<Element>) {
                // Large records are built in their place in the vector rather than moved there.
                result.emplace_back(detail::MadeBy<Element, decltype(element)>{element});
            } else {
                result.push_back(element());
            }
        }
        position_ = end + 1;
        return result;
    } else if constexpr (StreamDecodable<T>) {
        return readRecord<T>();
    } else if constexpr (Decodable<T>) {
        return decode<T>(read<nlohmann::json>());
    } else {
        static_assert(detail::unsupported<T>, "this type has no JSON form");
    }
}

// Reads the whole of `text` as T through the streaming reader.
template <class T>
T read(std::string_view text) {
    Reader reader(text);
    return reader.read<T>();
}

}  // namespace Platform::Json
