#include "Platform/Foundation/JsonReader.hpp"

#include "Platform/Foundation/Text.hpp"

#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#ifdef RAPIDJSON_SSE2
#include "Platform/Foundation/Utf8Blocks.hpp"

#include <emmintrin.h>
// The tokeniser's string scan checks UTF-8 with SSSE3, on processors that have it.
#define QUICK_TAPE_TARGET __attribute__((target("ssse3")))
#else
#define QUICK_TAPE_TARGET
#endif

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace Platform::Json {

namespace {

using Kind = DecodingError::Kind;

// Bytes after the text: the parser's vector loads read whole aligned blocks, which may reach past
// the terminating NUL.
constexpr std::size_t padding = 16;

using detail::compareKeys;

// Whether a text is valid UTF-8. ASCII texts, most keys and many values, are settled here without
// a call.
inline bool validUtf8(std::string_view text) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0) return Text::isValidUtf8(text.substr(i));
    }
    for (; i < size; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0x80) != 0) return Text::isValidUtf8(text.substr(i));
    return true;
}

// The memory of the last reader on this thread, kept for the next: reading a large text into fresh
// memory costs as much again in page faults. Only blocks up to `keptBytes` are kept.
constexpr std::size_t keptBytes = std::size_t{64} << 20;

// The double of a JSON number text when it can be had exactly the quick way (Clinger's fast path):
// a decimal mantissa below 2^53 and a power of ten up to 10^22 are both exact doubles, so one
// multiplication or division gives the correctly rounded value. Most stored numbers qualify; the
// others return nothing and take the general conversion.
constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t exactMantissa = std::uint64_t{1} << 53;

std::optional<double> quickDouble(const char* text, const char* end) {
    const auto& powers = powersOfTen;
    constexpr std::uint64_t largest = exactMantissa;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool fraction = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        if (mantissa > largest) return std::nullopt;
        if (fraction) --exponent;
    }
    if (p != end) {  // the exponent part
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-') negativeExponent = *p++ == '-';
        int written = 0;
        for (; p != end; ++p) {
            written = written * 10 + (*p - '0');
            if (written > 400) return std::nullopt;
        }
        exponent += negativeExponent ? -written : written;
    }
    double value = static_cast<double>(mantissa);
    if (mantissa != 0) {
        if (exponent < -22 || exponent > 22) return std::nullopt;
        value = exponent < 0 ? value / powers[-exponent] : value * powers[exponent];
    }
    return negative ? -value : value;
}

// Whether a number the double range cannot hold is too small for it rather than too large: the
// power of ten of its first non-zero digit is negative.
bool underflows(std::string_view number) {
    long long power = 0;
    bool found = false;
    bool fraction = false;
    long long integerDigits = 0;
    long long fractionDigits = 0;
    std::size_t i = number.starts_with('-') ? 1 : 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (fraction) {
            ++fractionDigits;
            if (!found && c != '0') {
                power = -fractionDigits;
                found = true;
            }
        } else {
            if (!found && c != '0') found = true;
            if (found) ++integerDigits;
        }
    }
    if (found && integerDigits > 0) power = integerDigits - 1;
    long long exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        for (; i < number.size(); ++i)
            if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (number[i] - '0');
    }
    return power + (negative ? -exponent : exponent) < 0;
}

}  // namespace

// Receives the parser's events and records them as tokens, enforcing the rules the parser itself
// leaves open: valid UTF-8 in every text (escapes included, so no lone surrogate), the nesting
// limit, no repeated key, numbers within the range of a double. The coding path of a failure is
// put together from the open levels only when it happens.
class TapeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TapeBuilder> {
public:
    using Token = Reader::Token;

    explicit TapeBuilder(Reader::Tokens& tokens) : tokens_(tokens) {}

    // Set as the parser passes each string: the string is known to be valid UTF-8 without a further
    // look (ASCII with no escape, or checked by the tokeniser's scan).
    bool plain = false;

    [[gnu::always_inline]] bool Null() {
        begin();
        tokens_.push(Token::Type::null);
        return true;
    }

    [[gnu::always_inline]] bool Bool(bool value) {
        begin();
        tokens_.push(Token::Type::boolean).flag = value;
        return true;
    }

    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        begin();
        const char* end = text + length;
        auto unsignedInteger = [&](std::uint64_t value) {
            tokens_.push(Token::Type::unsignedInteger).unsignedValue = value;
            return true;
        };
        auto negativeInteger = [&](std::int64_t value) {
            tokens_.push(Token::Type::negativeInteger).signedValue = value;
            return true;
        };
        auto number = [&](double value) {
            tokens_.push(Token::Type::number).doubleValue = value;
            return true;
        };
        // The parser has checked the grammar. An integer of up to 19 digits, or a number without an
        // exponent whose digits make a mantissa below 2^53 with at most 22 after the point (both
        // exact doubles, so one division gives the correctly rounded value), is read here in one pass.
        {
            const bool negative = *text == '-';
            const char* p = text + (negative ? 1 : 0);
            std::uint64_t value = 0;
            const char* digitsEnd = p + std::min<std::ptrdiff_t>(end - p, 19);
            for (; p != digitsEnd && *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<std::uint64_t>(*p - '0');
            if (p == end) {
                if (!negative) return unsignedInteger(value);
                if (value <= std::uint64_t{1} << 63) return negativeInteger(static_cast<std::int64_t>(0 - value));
            } else if (*p == '.' && value <= exactMantissa) {
                const char* fraction = ++p;
                for (; p != end && *p >= '0' && *p <= '9' && value <= exactMantissa; ++p)
                    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
                if (p == end && value <= exactMantissa && p - fraction <= 22) {
                    const double magnitude = static_cast<double>(value) / powersOfTen[p - fraction];
                    return number(negative ? -magnitude : magnitude);
                }
            }
        }
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*text == '-') {
                std::int64_t value;
                if (std::from_chars(text, end, value).ec == std::errc()) return negativeInteger(value);
            } else {
                std::uint64_t value;
                if (std::from_chars(text, end, value).ec == std::errc()) return unsignedInteger(value);
            }
        }
        if (const auto quick = quickDouble(text, end)) return number(*quick);
        double value;
        const auto result = std::from_chars(text, end, value);
        if (result.ec == std::errc::result_out_of_range) {
            if (!underflows({text, length}))
                return fail(path(), "The number " + std::string(text, length) + " is beyond the range of a double");
            value = *text == '-' ? -0.0 : 0.0;
        } else if (result.ec != std::errc() || result.ptr != end) {
            return fail(path(), "The number " + std::string(text, length) + " could not be read");
        }
        return number(value);
    }

    // A number of up to 18 digits and no exponent whose digits make `mantissa`, with
    // `fractionDigits` of them after the point (-1 without a point): an integer as it stands, a
    // fraction below 2^53 in one correctly rounded division; others as RawNumber reads them.
    [[gnu::always_inline]] bool ShortNumber(const char* text, const char* end, bool negative, std::uint64_t mantissa,
                                            std::ptrdiff_t fractionDigits) {
        if (fractionDigits < 0) {
            begin();
            if (negative) {
                tokens_.push(Token::Type::negativeInteger).signedValue = static_cast<std::int64_t>(0 - mantissa);
            } else {
                tokens_.push(Token::Type::unsignedInteger).unsignedValue = mantissa;
            }
            return true;
        }
        if (mantissa <= exactMantissa) {
            begin();
            const double magnitude = static_cast<double>(mantissa) / powersOfTen[fractionDigits];
            tokens_.push(Token::Type::number).doubleValue = negative ? -magnitude : magnitude;
            return true;
        }
        return RawNumber(text, static_cast<rapidjson::SizeType>(end - text), false);
    }

    [[gnu::always_inline]] bool String(const char* text, rapidjson::SizeType length, bool) {
        begin();
        if (!plain && !validUtf8({text, length})) return fail(path(), "The text of a string is not valid UTF-8");
        Token& token = tokens_.push(Token::Type::string);
        token.text = text;
        token.size = length;
        return true;
    }

    [[gnu::always_inline]] bool StartObject() { return open(Token::Type::startObject); }
    [[gnu::always_inline]] bool StartArray() { return open(Token::Type::startArray); }

    [[gnu::always_inline]] bool Key(const char* text, rapidjson::SizeType length, bool) {
        Level& level = levels_.back();
        const std::string_view key(text, length);
        // Against the key before: while the keys ascend, a repeated one can only be that one.
        const int order = level.sorted && level.key.data() != nullptr ? compareKeys(key, level.key) : 1;
        level.key = key;
        if (!plain && !validUtf8(key)) return fail(path(), "A key of an object is not valid UTF-8");
        ++level.count;
        if (order == 0) return duplicate(key);
        if (order < 0) level.sorted = false;
        Token& token = tokens_.push(Token::Type::key);
        token.text = text;
        token.size = length;
        return true;
    }

    [[gnu::always_inline]] bool EndObject(rapidjson::SizeType members) {
        Level& level = levels_.back();
        if (!level.sorted && !unrepeated(level)) return false;
        return close(members, level.sorted);
    }

    [[gnu::always_inline]] bool EndArray(rapidjson::SizeType elements) { return close(elements, false); }

    // The failure that stopped the parser, if it was one of these rules.
    std::optional<DecodingError> failure;

private:
    struct Level;

    // Keys out of order: look for a repeated one among them all.
    [[gnu::noinline]] bool unrepeated(const Level& level) {
        scratch_.clear();
        for (std::size_t key = level.start + 1; key != tokens_.size();) {
            scratch_.emplace_back(tokens_[key].text, tokens_[key].size);
            const Token& value = tokens_[key + 1];
            const bool nested = value.type == Token::Type::startObject || value.type == Token::Type::startArray;
            key = nested ? value.end + 1 : key + 2;
        }
        std::sort(scratch_.begin(), scratch_.end());
        const auto repeated = std::adjacent_find(scratch_.begin(), scratch_.end());
        return repeated == scratch_.end() || duplicate(*repeated);
    }

    struct Level {
        std::size_t start;            // the opening token
        std::size_t count = 0;        // members or elements begun so far
        std::string_view key{};       // an object's current key
        bool object = false;
        bool sorted = true;
    };

    // Counts a value into the open array, if the value is an element: called as each value begins.
    [[gnu::always_inline]] void begin() {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().count;
    }

    [[gnu::always_inline]] bool open(Token::Type type) {
        begin();
        if (levels_.size() >= static_cast<std::size_t>(maximumDepth))
            return fail(path(), "The JSON text nests deeper than " + std::to_string(maximumDepth) + " levels");
        levels_.push(tokens_.size(), type == Token::Type::startObject);
        tokens_.push(type);
        return true;
    }

    [[gnu::always_inline]] bool close(rapidjson::SizeType count, bool sorted) {
        const std::size_t start = levels_.back().start;
        levels_.pop_back();
        Token& opening = tokens_[start];
        opening.end = tokens_.size();
        opening.size = count;
        opening.flag = sorted;
        tokens_.push(opening.type == Token::Type::startObject ? Token::Type::endObject : Token::Type::endArray);
        return true;
    }

    // The open object holds `key` twice.
    bool duplicate(std::string_view key) {
        levels_.back().key = key;
        return fail(path(),
                    "The key \"" + Text::repairUtf8(key) + "\" appears more than once in an object");
    }

    // The path from the root to the value being read: each object's current key, each array's
    // current element.
    CodingPath path() const {
        CodingPath result;
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            const Level& level = levels_[i];
            if (level.object) {
                if (level.key.data() == nullptr) break;
                result = CodingPath(Text::repairUtf8(level.key)).within(result);
            } else {
                if (level.count == 0) break;
                result = CodingPath::index(level.count - 1).within(result);
            }
        }
        return result;
    }

    bool fail(CodingPath where, std::string description) {
        failure.emplace(Kind::dataCorrupted, std::move(where), std::move(description));
        return false;
    }

    // The open levels, at most maximumDepth of them: a fixed stack, so opening one is a store. Its
    // slots are left unwritten until a level is opened in them: writing all of them for every text
    // would cost a short text more than its parse.
    class Levels {
    public:
        bool empty() const { return size_ == 0; }
        std::size_t size() const { return size_; }
        const Level& operator[](std::size_t index) const { return slots_[index].level; }
        Level& back() { return slots_[size_ - 1].level; }
        const Level& back() const { return slots_[size_ - 1].level; }
        // Fields set in place, one by one: a level put together elsewhere and copied here would be
        // read back as a whole right after its fields were written, which stalls the processor.
        void push(std::size_t start, bool object) {
            Level& level = slots_[size_++].level;
            level.start = start;
            level.count = 0;
            level.key = {};
            level.object = object;
            level.sorted = true;
        }
        void pop_back() { --size_; }

    private:
        // A place for a level that its construction leaves as it is.
        union Slot {
            Slot() {}
            Level level;
        };
        static_assert(std::is_trivially_destructible_v<Level> && std::is_trivially_copyable_v<Level>);

        Slot slots_[maximumDepth];
        std::size_t size_ = 0;
    };

    Reader::Tokens& tokens_;
    Levels levels_;
    std::vector<std::string_view> scratch_;
};

namespace {

// The reader's own copy of the text, parsed in place. Its strings are scanned 16 bytes at a time
// from any position: the copy ends in `padding` NUL bytes, so no load reaches past it, and the scan
// stops at every byte below 0x20, as a JSON text must not hold one raw in a string.
//
// The scan also tells whether the string it has just passed is plain: ASCII with no escape, and so
// valid UTF-8 without a further look. (The parser copies the stream while it reads a string, so
// the answer goes where the stream points.)
struct TapeStream : rapidjson::InsituStringStream {
    TapeStream(char* text, bool& plain_) : rapidjson::InsituStringStream(text), plain(&plain_) {}

    bool* plain;
};

#ifdef RAPIDJSON_SSE2
// Sixteen bytes of a string from `p`, as both string scans read them: which end a plain run (a
// quote, a backslash or a control byte) and which are from 0x80 up, one bit a byte.
struct StringBlock {
    __m128i bytes;
    unsigned stops;
    unsigned high;
};

[[gnu::always_inline]] inline StringBlock stringBlock(const char* p) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                      _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control));
    return {bytes, static_cast<unsigned>(_mm_movemask_epi8(stop)), static_cast<unsigned>(_mm_movemask_epi8(bytes))};
}
#endif

// The JSON short escapes and the bytes they stand for; 0 for any other byte after a backslash.
constexpr char shortEscape(char c) {
    switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
    }
}

// From `p`, inside a string, the closing quote when everything up to it is bytes from 0x20 up or
// short escapes; otherwise (a \u escape, a bad escape, a control byte, the text's end) nothing, the
// string untouched, for the parser's own reading.
inline char* shortEscapesEnd(char* p) {
    for (;;) {
#ifdef RAPIDJSON_SSE2
        const StringBlock block = stringBlock(p);
        if (block.stops == 0) {
            p += 16;
            continue;
        }
        p += __builtin_ctz(block.stops);
#else
        while (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
#endif
        if (*p == '"') return p;
        if (*p != '\\' || shortEscape(p[1]) == 0) return nullptr;
        p += 2;
    }
}

// Unescapes in place the bytes from `p` to the closing quote at `quote`, which shortEscapesEnd
// found; returns the end of the bytes written.
inline char* unescapeShort(char* p, char* quote) {
    char* q = p;
    while (p != quote) {
        char* const escape = static_cast<char*>(std::memchr(p, '\\', static_cast<std::size_t>(quote - p)));
        char* const runEnd = escape == nullptr ? quote : escape;
        if (q != p) std::memmove(q, p, static_cast<std::size_t>(runEnd - p));
        q += runEnd - p;
        p = runEnd;
        if (p == quote) break;
        *q++ = shortEscape(p[1]);
        p += 2;
    }
    return q;
}

}  // namespace
}  // namespace Platform::Json

namespace rapidjson {
template <>
struct StreamTraits<Platform::Json::TapeStream> {
    enum { copyOptimization = 1 };
};

// Compact text, as the writer gives, has no white space between values: settled without a call.
[[gnu::always_inline]] inline void SkipWhitespace(Platform::Json::TapeStream& stream) {
    const char c = *stream.src_;
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
    SkipWhitespace(static_cast<InsituStringStream&>(stream));
}

// The reader's only flags: in place, numbers as their text.
template <>
template <>
[[gnu::always_inline]] inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::SkipWhitespaceAndComments<
    kParseInsituFlag | kParseNumbersAsStringsFlag, Platform::Json::TapeStream>(Platform::Json::TapeStream& stream) {
    SkipWhitespace(stream);
}

// Moves past the bytes of a string up to its first quote, backslash or control byte, copying them
// back to the write position once an escape has been unescaped.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(Platform::Json::TapeStream& in,
                                                                                  Platform::Json::TapeStream&) {
    char* p = in.src_;
    char* q = in.dst_;
    // Each string starts with the write position at the read position; it falls behind at the first
    // escape.
    const bool unescaped = p == q;
#ifdef RAPIDJSON_SSE2
    unsigned high = 0;  // the bytes from 0x80 up, of the blocks passed
    for (;;) {
        const Platform::Json::StringBlock block = Platform::Json::stringBlock(p);
        if (block.stops != 0) {
            const auto length = static_cast<std::size_t>(__builtin_ctz(block.stops));
            high |= block.high & (block.stops - 1);  // only the bytes before the stop
            if (p != q) std::memmove(q, p, length);
            p += length;
            q += length;
            break;
        }
        high |= block.high;
        if (p != q) _mm_storeu_si128(reinterpret_cast<__m128i*>(q), block.bytes);
        p += 16;
        q += 16;
    }
    *in.plain = unescaped && high == 0;
#else
    bool ascii = true;
    for (;; ++p, ++q) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ascii = ascii && c < 0x80;
        *q = *p;
    }
    *in.plain = unescaped && ascii;
#endif
    in.src_ = p;
    in.dst_ = q;
}

// A string without an escape, the bulk of keys and values, is read here in one pass: the scan stops
// at its closing quote, which becomes the string's terminating NUL. A string the scan stops in at a
// backslash or a control byte is read again from its opening quote by the parser's own reading,
// which unescapes it or fails.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseString<
    kParseInsituFlag | kParseNumbersAsStringsFlag, Platform::Json::TapeStream, Platform::Json::TapeBuilder>(
    Platform::Json::TapeStream& is, Platform::Json::TapeBuilder& handler, bool isKey) {
    char* const start = is.src_ + 1;  // past the opening quote
    char* p = start;
#ifdef RAPIDJSON_SSE2
    unsigned high = 0;  // the bytes from 0x80 up, of the blocks passed
    for (;;) {
        const Platform::Json::StringBlock block = Platform::Json::stringBlock(p);
        if (block.stops != 0) {
            high |= block.high & (block.stops - 1);  // only the bytes before the stop
            p += __builtin_ctz(block.stops);
            break;
        }
        high |= block.high;
        p += 16;
    }
    const bool ascii = high == 0;
#else
    bool ascii = true;
    for (;; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ascii = ascii && c < 0x80;
    }
#endif
    char* written = p;  // the end of the string's bytes as the handler gets them
    if (RAPIDJSON_UNLIKELY(*p != '"')) {
        char* const quote = Platform::Json::shortEscapesEnd(p);
        if (quote == nullptr) {
            // The parser's own reading, for a handler of another type.
            struct Forward : BaseReaderHandler<UTF8<>, Forward> {
                explicit Forward(Platform::Json::TapeBuilder& builder_) : builder(builder_) {}
                bool String(const char* text, SizeType length, bool copy) { return builder.String(text, length, copy); }
                bool Key(const char* text, SizeType length, bool copy) { return builder.Key(text, length, copy); }
                Platform::Json::TapeBuilder& builder;
            } forward(handler);
            ParseString<kParseInsituFlag | kParseNumbersAsStringsFlag>(is, forward, isKey);
            return;
        }
        written = Platform::Json::unescapeShort(p, quote);
        p = quote;
    }
    *written = '\0';
    is.src_ = p + 1;
    is.dst_ = p + 1;
    // A string with an escape is checked as UTF-8 by the handler, as the parser's own reading has it.
    handler.plain = ascii && written == p;
    const auto length = static_cast<SizeType>(written - start);
    const bool success = isKey ? handler.Key(start, length, false) : handler.String(start, length, false);
    if (RAPIDJSON_UNLIKELY(!success)) RAPIDJSON_PARSE_ERROR(kParseErrorTermination, is.Tell());
}

// Numbers in their short forms, the bulk of stored ones: an optional minus, an integer part, an
// optional fraction, no exponent, at most 18 digits in all. The parser's own reading accepts exactly
// these texts with no failure possible, so they are handed over as they stand; any other form, and
// every failure, takes the parser's own reading.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseNumber<
    kParseInsituFlag | kParseNumbersAsStringsFlag, Platform::Json::TapeStream, Platform::Json::TapeBuilder>(
    Platform::Json::TapeStream& is, Platform::Json::TapeBuilder& handler) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    char* const start = is.src_;
    const bool negative = *start == '-';
    char* p = start + (negative ? 1 : 0);
    const char* const integer = p;
    std::uint64_t mantissa = 0;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        for (; digit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    std::ptrdiff_t digits = p - integer;
    std::ptrdiff_t fractionDigits = -1;  // none: an integer
    bool simple = digits != 0;
    if (simple && *p == '.') {
        const char* const fraction = ++p;
        for (; digit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        fractionDigits = p - fraction;
        simple = fractionDigits != 0;
        digits += fractionDigits;
    }
    // 18 digits make at most 10^18 - 1, which the 64-bit mantissa holds.
    if (simple && digits <= 18 && !digit(*p) && *p != 'e' && *p != 'E') {
        is.src_ = p;
        if (RAPIDJSON_UNLIKELY(!handler.ShortNumber(start, p, negative, mantissa, fractionDigits)))
            RAPIDJSON_PARSE_ERROR(kParseErrorTermination, static_cast<std::size_t>(start - is.head_));
        return;
    }
    // The parser's own reading, for a handler of another type.
    struct Forward : BaseReaderHandler<UTF8<>, Forward> {
        explicit Forward(Platform::Json::TapeBuilder& builder_) : builder(builder_) {}
        bool RawNumber(const char* text, SizeType length, bool copy) { return builder.RawNumber(text, length, copy); }
        Platform::Json::TapeBuilder& builder;
    } forward(handler);
    ParseNumber<kParseInsituFlag | kParseNumbersAsStringsFlag>(is, forward);
}
}  // namespace rapidjson

namespace Platform::Json {

namespace {

#ifdef RAPIDJSON_SSE2
// Whether the bytes from `from` to `to`, in the reader's copy, are valid UTF-8: Text::isValidUtf8
// put together where it is called, for the strings of a text. Its loads may reach 16 bytes past
// `to`, which the copy's padding allows; the bytes from `to` on are taken as NUL.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool validUtf8Blocks(const char* from, const char* to) {
    using Text::detail::blockFaults;
    const Text::detail::Utf8Tables tables = Text::detail::utf8Tables();
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i before = _mm_setzero_si128();
    __m128i faults = _mm_setzero_si128();
    bool highBefore = false;  // the block before had a byte from 0x80 up
    for (;; from += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const std::ptrdiff_t left = to - from;
        if (left < 16) block = _mm_and_si128(block, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(left)), positions));
        const bool high = _mm_movemask_epi8(block) != 0;
        if (high || highBefore) faults = _mm_or_si128(faults, blockFaults(tables, block, before));
        if (left < 16) break;
        before = block;
        highBefore = high;
    }
    return Text::detail::noFaults(faults);
}
#endif

// The tokens of a text the usual way, in one pass of its own over the reader's copy, for texts in
// the forms the writer gives: every value read here is handed to the builder as the parser would
// hand it over, so the tokens and the rules' checks are the same. The grammar is the parser's (one
// value, white space between tokens, no comments, no trailing comma). Anything outside the forms
// read here returns false: a \u escape, a number with more than 300 integer digits or a positive
// exponent above 308 (where the parser's own reading may refuse it), a NUL byte or a byte order
// mark, any failure of the grammar or of the builder's rules. The caller then reads the text again
// with the parser, which gives the failure, if there is one, as it always has.
// `text` is the reader's copy: its strings are unescaped in place, and `padding` NUL bytes follow
// its `size` bytes.
QUICK_TAPE_TARGET bool quickTape(char* const text, const std::size_t size, TapeBuilder& builder) {
    struct Open {
        std::uint32_t count;  // members or elements begun
        bool object;
    };
    Open open[maximumDepth + 1];
    std::size_t depth = 0;  // the builder refuses to open more than maximumDepth levels
    char* const end = text + size;
    char* p = text;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto skipSpace = [&p] {
        while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') ++p;
    };
    // The string whose opening quote is at `p`, as the parser's string reading gives it.
    const auto string = [&p, &builder](bool isKey) __attribute__((always_inline)) QUICK_TAPE_TARGET {
        char* const start = p + 1;
        char* q = start;
#ifdef RAPIDJSON_SSE2
        unsigned high = 0;  // the bytes from 0x80 up, of the blocks passed
        for (;;) {
            const StringBlock block = stringBlock(q);
            if (block.stops != 0) {
                high |= block.high & (block.stops - 1);  // only the bytes before the stop
                q += __builtin_ctz(block.stops);
                break;
            }
            high |= block.high;
            q += 16;
        }
        const bool ascii = high == 0;
#else
        bool ascii = true;
        for (;; ++q) {
            const auto c = static_cast<unsigned char>(*q);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ascii = ascii && c < 0x80;
        }
#endif
        char* written = q;
        if (*q != '"') [[unlikely]] {
#ifdef RAPIDJSON_SSE2
            // Short escapes unescaped as the scan goes on, each run after one copied back to the
            // write position: whole blocks, which hold only bytes already read, in one store. (A
            // string with an escape is not plain, whatever its bytes.)
            for (;;) {
                if (*q == '"') break;
                if (*q != '\\' || shortEscape(q[1]) == 0) return false;
                *written++ = shortEscape(q[1]);
                q += 2;
                for (;;) {
                    const StringBlock block = stringBlock(q);
                    if (block.stops != 0) {
                        const auto length = static_cast<unsigned>(__builtin_ctz(block.stops));
                        std::memmove(written, q, length);
                        written += length;
                        q += length;
                        break;
                    }
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(written), block.bytes);
                    written += 16;
                    q += 16;
                }
            }
#else
            char* const quote = shortEscapesEnd(q);
            if (quote == nullptr) return false;
            written = unescapeShort(q, quote);
            q = quote;
#endif
        }
        *written = '\0';
        p = q + 1;
#ifdef RAPIDJSON_SSE2
        // Any other string is checked here, as it stands after its escapes.
        builder.plain = (ascii && written == q) || validUtf8Blocks(start, written);
#else
        builder.plain = ascii && written == q;
#endif
        const auto length = static_cast<rapidjson::SizeType>(written - start);
        return isKey ? builder.Key(start, length, false) : builder.String(start, length, false);
    };
    // The number that starts at `p`.
    const auto number = [&p, &builder, &isDigit]() __attribute__((always_inline)) {
        char* const start = p;
        const bool negative = *p == '-';
        p += negative ? 1 : 0;
        const char* const integer = p;
        std::uint64_t mantissa = 0;
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            for (; isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        } else {
            return false;
        }
        const std::ptrdiff_t integerDigits = p - integer;
        std::ptrdiff_t digits = integerDigits;
        std::ptrdiff_t fractionDigits = -1;  // none: an integer
        if (*p == '.') {
            const char* const fraction = ++p;
            for (; isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            fractionDigits = p - fraction;
            if (fractionDigits == 0) return false;
            digits += fractionDigits;
        }
        // 18 digits make at most 10^18 - 1, which the 64-bit mantissa holds.
        if (digits <= 18 && *p != 'e' && *p != 'E')
            return builder.ShortNumber(start, p, negative, mantissa, fractionDigits);
        if (integerDigits > 300) return false;
        if (*p == 'e' || *p == 'E') {
            ++p;
            const bool negativeExponent = *p == '-';
            if (*p == '+' || *p == '-') ++p;
            if (!isDigit(*p)) return false;
            int exponent = 0;
            for (; isDigit(*p); ++p) {
                exponent = std::min(exponent * 10 + (*p - '0'), 1000);
                if (!negativeExponent && exponent > 308) return false;
            }
        }
        return builder.RawNumber(start, static_cast<rapidjson::SizeType>(p - start), false);
    };

    skipSpace();
value:
    switch (*p) {
    case '"':
        if (!string(false)) return false;
        break;
    case '{':
        ++p;
        if (!builder.StartObject()) return false;
        skipSpace();
        if (*p == '}') {
            ++p;
            if (!builder.EndObject(0)) return false;
            break;
        }
        open[depth++] = {0, true};
        goto member;
    case '[':
        ++p;
        if (!builder.StartArray()) return false;
        skipSpace();
        if (*p == ']') {
            ++p;
            if (!builder.EndArray(0)) return false;
            break;
        }
        open[depth++] = {1, false};
        goto value;
    case 'n':
        if (std::memcmp(p, "null", 4) != 0) return false;
        p += 4;
        builder.Null();
        break;
    case 't':
        if (std::memcmp(p, "true", 4) != 0) return false;
        p += 4;
        builder.Bool(true);
        break;
    case 'f':
        if (std::memcmp(p, "false", 5) != 0) return false;
        p += 5;
        builder.Bool(false);
        break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        if (!number()) return false;
        break;
    default: return false;
    }
    // After a value: the next element or member, or the end of the levels it closes.
    for (;;) {
        skipSpace();
        if (depth == 0) return p == end;
        Open& level = open[depth - 1];
        if (*p == ',') {
            ++p;
            skipSpace();
            if (level.object) goto member;
            ++level.count;
            goto value;
        }
        if (*p != (level.object ? '}' : ']')) return false;
        ++p;
        --depth;
        if (!(level.object ? builder.EndObject(level.count) : builder.EndArray(level.count))) return false;
    }
member:
    if (*p != '"' || !string(true)) return false;
    ++open[depth - 1].count;
    skipSpace();
    if (*p != ':') return false;
    ++p;
    skipSpace();
    goto value;
}

}  // namespace

struct Reader::Spare {
    std::string buffer;
    Tokens tokens;
};

void Reader::Tokens::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    void* grown = std::realloc(data_, capacity * sizeof(Token));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<Token*>(grown);
    capacity_ = capacity;
}


Reader::Spare& Reader::spare() {
    thread_local Spare kept;
    return kept;
}

Reader::Reader(std::string_view text) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        detail::checkTextBytes(text);
        throw DecodingError(Kind::dataCorrupted, {}, "The JSON text is larger than 4 GiB");
    }
    buffer_ = std::move(spare().buffer);
    buffer_.clear();
    tokens_ = std::move(spare().tokens);
    tokens_.clear();
    buffer_.reserve(text.size() + padding);
    buffer_.append(text);
    buffer_.append(padding, '\0');
    tokens_.reserve(text.size() / 8 + 16);

    {
        TapeBuilder builder(tokens_);
#ifdef RAPIDJSON_SSE2
        if (Text::detail::hasSsse3() && quickTape(buffer_.data(), text.size(), builder)) return;
#else
        if (quickTape(buffer_.data(), text.size(), builder)) return;
#endif
    }
    // Read again by the parser, from the text as it was.
    tokens_.clear();
    buffer_.replace(0, text.size(), text);
    parse(text);
}

void Reader::parse(std::string_view text) {
    TapeBuilder builder(tokens_);
    rapidjson::Reader parser;
    TapeStream stream(buffer_.data(), builder.plain);
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = parser.Parse<flags>(stream, builder);
    // The parser takes a NUL byte for the end of the text, and a byte order mark for a byte no
    // value starts with: a text it read to its last byte holds neither. Any other is checked for
    // them first, as their failures come before every other.
    if (result.IsError() || builder.failure || stream.Tell() != text.size()) detail::checkTextBytes(text);
    if (builder.failure) throw *builder.failure;
    if (result.IsError()) {
        throw DecodingError(Kind::dataCorrupted, {},
                            std::string("The given data was not valid JSON: ") +
                                rapidjson::GetParseError_En(result.Code()) + " (at byte " +
                                std::to_string(result.Offset()) + ")");
    }
}

Reader::~Reader() {
    Spare& kept = spare();
    if (buffer_.capacity() <= keptBytes && buffer_.capacity() > kept.buffer.capacity())
        kept.buffer = std::move(buffer_);
    if (tokens_.capacity() * sizeof(Token) <= keptBytes && tokens_.capacity() > kept.tokens.capacity())
        kept.tokens = std::move(tokens_);
}

Reader::Object Reader::object() {
    if (current().type != Token::Type::startObject) mismatch("an object");
    Object members(*this, position_);
    skip();
    return members;
}

Reader::Object::Object(Reader& reader, std::size_t start)
    : reader_(&reader), start_(start), end_(reader.tokens_[start].end), sorted_(reader.tokens_[start].flag) {
    setNext(start + 1);
}

std::size_t Reader::Object::search(std::string_view key) {
    const auto& tokens = reader_->tokens_;
    auto keyAt = [&](std::size_t position) { return reader_->text(tokens[position]); };
    if (sorted_) {
        // Past keys nobody asks for: `key` is further on, or is missing when it falls between two keys.
        while (next_ != end_) {
            const int order = compareKeys(key, nextKey_);
            if (order == 0) {
                const std::size_t value = next_ + 1;
                advance(reader_->after(value));
                return value;
            }
            if (order < 0) break;
            advance(reader_->after(next_ + 1));
        }
        if (previousKey_.data() == nullptr || compareKeys(key, previousKey_) > 0) return notFound;
        // Asked for out of order: look from the first key, and go on in order from the key found.
        for (std::size_t position = start_ + 1; position != end_; position = reader_->after(position + 1)) {
            const int order = compareKeys(key, keyAt(position));
            if (order < 0) break;
            if (order == 0) {
                setNext(position);
                advance(reader_->after(position + 1));
                return position + 1;
            }
        }
        return notFound;
    }
    for (std::size_t position = start_ + 1; position != end_; position = reader_->after(position + 1))
        if (compareKeys(keyAt(position), key) == 0) return position + 1;
    return notFound;
}

nlohmann::json Reader::tree(std::size_t position) const {
    const Token& token = tokens_[position];
    switch (token.type) {
    case Token::Type::null: return nullptr;
    case Token::Type::boolean: return token.flag;
    case Token::Type::unsignedInteger: return token.unsignedValue;
    case Token::Type::negativeInteger: return token.signedValue;
    case Token::Type::number: return token.doubleValue;
    case Token::Type::string: return std::string(text(token));
    case Token::Type::startObject: {
        nlohmann::json result = nlohmann::json::object();
        auto& members = result.get_ref<nlohmann::json::object_t&>();
        for (std::size_t key = position + 1; key != token.end; key = after(key + 1)) {
            if (token.flag) {
                members.emplace_hint(members.end(), text(tokens_[key]), tree(key + 1));
            } else {
                members.emplace(text(tokens_[key]), tree(key + 1));
            }
        }
        return result;
    }
    case Token::Type::startArray: {
        nlohmann::json result = nlohmann::json::array();
        auto& elements = result.get_ref<nlohmann::json::array_t&>();
        elements.reserve(token.size);
        for (std::size_t element = position + 1; element != token.end; element = after(element))
            elements.push_back(tree(element));
        return result;
    }
    case Token::Type::key:
    case Token::Type::endObject:
    case Token::Type::endArray: break;
    }
    throw std::logic_error("Json::Reader: no value at the reading position");
}

double Reader::numberValue() const {
    const Token& token = current();
    switch (token.type) {
    case Token::Type::unsignedInteger: return static_cast<double>(token.unsignedValue);
    case Token::Type::negativeInteger: return static_cast<double>(token.signedValue);
    case Token::Type::number: return token.doubleValue;
    default: mismatch("a number");
    }
}

// The failures describe the value as Json::decode does, from a tree of it (only its type for an
// object or array).
void Reader::mismatch(std::string_view expected) const {
    const Token& token = current();
    if (token.type == Token::Type::startObject) detail::throwTypeMismatch(expected, nlohmann::json::object());
    if (token.type == Token::Type::startArray) detail::throwTypeMismatch(expected, nlohmann::json::array());
    detail::throwTypeMismatch(expected, tree(position_));
}

void Reader::integerOutOfRange(int bits, bool isSigned) const {
    detail::throwIntegerOutOfRange(tree(position_), bits, isSigned);
}

void Reader::floatOutOfRange() const { detail::throwFloatOutOfRange(tree(position_)); }

}  // namespace Platform::Json
