#include "Platform/Foundation/JsonWriter.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Utf8Blocks.hpp"

#include <unicode/utf8.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <optional>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace Platform::Json {

namespace {

// A decimal number: significant digits (no leading or trailing zero) and the position of the
// decimal point after the first of them.
struct Decimal {
    char digits[48];
    int count = 0;
    int point = 0;
};

// The decimal a number text of std::to_chars stands for, in fixed ("0.00123", "37654466560") or
// scientific ("1.23e-03") form, without its sign.
Decimal decimalOf(const char* text, const char* end) {
    Decimal result;
    int integerDigits = 0;
    bool fraction = false;
    bool leading = true;
    int leadingFractionZeros = 0;
    const char* p = text;
    for (; p != end && *p != 'e'; ++p) {
        if (*p == '-') continue;
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (leading && *p == '0') {
            if (fraction) ++leadingFractionZeros;
            continue;
        }
        leading = false;
        if (!fraction) ++integerDigits;
        result.digits[result.count++] = *p;
    }
    int exponent = 0;
    if (p != end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    while (result.count > 0 && result.digits[result.count - 1] == '0') --result.count;
    result.point = (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
    return result;
}

// `value` (finite) as the stored form writes numbers: the decimal, laid out as plain digits while
// the decimal point lies within 15 digits and no more than four zeros follow it ("2.0", "0.0001",
// "123456789012345.0"), otherwise as one digit, a fraction when there is one and an exponent of
// at least two digits ("1e-05", "1.5e+300", "1e+16"). Returns the end.
char* layout(bool negative, const Decimal& decimal, char* out) {
    if (negative) *out++ = '-';
    if (decimal.count == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    constexpr int minimumExponent = -4;
    constexpr int maximumExponent = 15;
    const char* digits = decimal.digits;
    const int k = decimal.count;
    const int n = decimal.point;
    if (k <= n && n <= maximumExponent) {
        std::memcpy(out, digits, static_cast<std::size_t>(k));
        out += k;
        std::memset(out, '0', static_cast<std::size_t>(n - k));
        out += n - k;
        std::memcpy(out, ".0", 2);
        return out + 2;
    }
    if (0 < n && n <= maximumExponent) {
        std::memcpy(out, digits, static_cast<std::size_t>(n));
        out += n;
        *out++ = '.';
        std::memcpy(out, digits + n, static_cast<std::size_t>(k - n));
        return out + (k - n);
    }
    if (minimumExponent < n && n <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<std::size_t>(-n));
        out += -n;
        std::memcpy(out, digits, static_cast<std::size_t>(k));
        return out + k;
    }
    *out++ = digits[0];
    if (k > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, static_cast<std::size_t>(k - 1));
        out += k - 1;
    }
    *out++ = 'e';
    int e = n - 1;
    *out++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e < 10) *out++ = '0';
    return std::to_chars(out, out + 4, e).ptr;
}

// The shortest text that reads back to `value` (finite), in the stored layout.
char* formatNumber(double value, char* out) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return layout(std::signbit(value), decimalOf(text, result.ptr), out);
}

// The decimal of a float that is a whole number below 2^24 or a short binary fraction (0.5, 0.125,
// 12.75), when that exact value is also its shortest text: any other decimal of as many digits or
// fewer lies at least one unit of the exact decimal's last digit away from it, and so outside the
// float's rounding interval when half the spacing of floats there is less than that unit. Bounds
// and sizes in whole or half pixels are such floats. `value` is finite and not zero.
bool exactShortFloat(float value, Decimal& decimal) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFF'FFFFu;
    const int biased = static_cast<int>(bits >> 23);
    // Subnormal floats, and from 2^24 up, where the spacing of floats passes 1, take the long way.
    if (biased == 0 || biased > 150) return false;
    const std::uint32_t significand = (bits & 0x7F'FFFFu) | 0x80'0000u;
    const int zeros = std::countr_zero(significand);
    // value = odd * 2^-fractionBits, odd = significand >> zeros.
    const int fractionBits = 150 - biased - zeros;
    std::uint32_t whole = significand >> zeros;
    if (fractionBits > 0) {
        // value = odd * 5^b / 10^b; half the spacing is 2^(biased - 151), below 10^-b while 5^b <
        // 2^(zeros + 1). The digits stay below 2^25.
        constexpr std::uint32_t powersOfFive[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625};
        if (fractionBits > 10 || powersOfFive[fractionBits] >= (std::uint32_t{1} << (zeros + 1))) return false;
        whole *= powersOfFive[fractionBits];
    } else {
        // A whole number below 2^24: the spacing is at most 1.
        whole <<= -fractionBits;
    }
    char text[16];
    const int count = static_cast<int>(std::to_chars(text, text + sizeof text, whole).ptr - text);
    decimal.point = count - std::max(fractionBits, 0);
    decimal.count = count;
    while (decimal.count > 0 && text[decimal.count - 1] == '0') --decimal.count;
    std::memcpy(decimal.digits, text, static_cast<std::size_t>(decimal.count));
    return true;
}

// The text of the double a ShortFloat stands for (see detail::shortFloatValue), without that double:
// the float's own text has at most 15 significant digits, so the shortest text of the double nearest
// to it has the same digits; any other decimal of at most 15 digits lies outside that double's
// rounding interval.
}  // namespace

char* detail::formatShortFloat(float value, char* out) {
    if (Decimal decimal; value != 0 && exactShortFloat(value, decimal))
        return layout(std::signbit(value), decimal, out);
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return layout(std::signbit(value), decimalOf(text, result.ptr), out);
}

namespace {

using Output = detail::WriterOutput;

// Whether any of the eight bytes of `word` must be escaped in a JSON string: '"', '\\' or a
// control character below 0x20.
inline bool needsEscape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below0x20 = (word - ones * 0x20) & ~word & highs;
    return (below0x20 | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'))) != 0;
}

// Appends `text` (valid UTF-8) as a quoted JSON string in the stored form: '"' and '\\' escaped,
// control characters as their short escape or as \u00xx, everything else as it is. Its first
// `clean` bytes are known to need no escape. Returns whether anything was escaped.
bool appendEscaped(Output& out, std::string_view text, std::size_t clean = 0) {
    bool escaped = false;
    out.push_back('"');
    const char* run = text.data();
    const char* p = run + clean;
    const char* const end = run + text.size();
    while (p != end) {
#ifdef __SSE2__
        // Sixteen bytes at a time to the next byte to escape.
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i control = _mm_set1_epi8(0x1F);
            const __m128i quoteOrBackslash =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
            const __m128i stop = _mm_or_si128(quoteOrBackslash, _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control));
            const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
            if (stops == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(stops);
        }
#endif
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (!needsEscape(word)) {
                p += 8;
                continue;
            }
        }
        const char c = *p;
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        escaped = true;
        out.append(run, p);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            out.append(escape, sizeof escape);
        }
        }
        run = ++p;
    }
    out.append(run, end);
    out.push_back('"');
    return escaped;
}

// Appends `text` as a quoted JSON string in the stored form, bytes that are not valid UTF-8 written
// as U+FFFD (one per maximal ill-formed subsequence). Returns whether the text went in as it is.
// How many of the first bytes of `text` are plain: ASCII with nothing to escape. All of them, the
// form of most keys and many values, are settled in one pass of whole words.
[[gnu::always_inline]] inline std::size_t plainPrefix(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; size - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0 || needsEscape(word)) break;
    }
    if (size - i < 8) {
        // The last bytes in one word, read in whole loads from within the text: the last eight
        // bytes (those before `i` are clean), or for a shorter text its first and last four, or
        // its first, middle and last byte with spaces around them.
        std::uint64_t word = 0x2020202020202020u;
        if (size >= 8) {
            std::memcpy(&word, data + size - 8, sizeof word);
        } else if (size >= 4) {
            std::uint32_t first;
            std::uint32_t last;
            std::memcpy(&first, data, sizeof first);
            std::memcpy(&last, data + size - 4, sizeof last);
            word = first | std::uint64_t{last} << 32;
        } else if (size > 0) {
            word = (word & ~std::uint64_t{0xFFFFFF}) | static_cast<unsigned char>(data[0]) |
                   std::uint64_t{static_cast<unsigned char>(data[size / 2])} << 8 |
                   std::uint64_t{static_cast<unsigned char>(data[size - 1])} << 16;
        }
        if ((word & 0x8080808080808080u) == 0 && !needsEscape(word)) i = size;
    }
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte >= 0x80 || byte < 0x20 || byte == '"' || byte == '\\') break;
    }
    return i;
}

#if defined(__x86_64__) || defined(__i386__)
// The escapes of the bytes a string escapes (below 0x20, '"' and '\\'), by byte up to '\\': the
// escape's bytes, and its length in the last of eight.
struct EscapeTable {
    char entries[0x5D][8] = {};
    constexpr EscapeTable() {
        constexpr char hex[] = "0123456789abcdef";
        for (int byte = 0; byte < 0x20; ++byte) {
            const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            for (int i = 0; i < 6; ++i) entries[byte][i] = escape[i];
            entries[byte][7] = 6;
        }
        const auto shortEscape = [this](char byte, char letter) {
            entries[static_cast<unsigned char>(byte)][0] = '\\';
            entries[static_cast<unsigned char>(byte)][1] = letter;
            entries[static_cast<unsigned char>(byte)][7] = 2;
        };
        shortEscape('"', '"');
        shortEscape('\\', '\\');
        shortEscape('\b', 'b');
        shortEscape('\t', 't');
        shortEscape('\n', 'n');
        shortEscape('\f', 'f');
        shortEscape('\r', 'r');
    }
};
constexpr EscapeTable escapeTable;

// Sixteen indices of a byte shuffle from 0, then sixteen that give zero: the sixteen from `n` on
// move a block's bytes from `n` to the front.
alignas(16) constexpr char shiftIndices[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// What appendQuotedBlocks did with a text.
enum class Quoted { asItIs, escaped, invalid };

// appendQuoted in one pass of 16-byte blocks from the text's start (the last one filled up with
// spaces), for a text of at least 16 bytes: each block is stored to the output whole and checked
// as UTF-8 on the way, and a block with bytes to escape is written again from the first of them
// on. A text that is not valid UTF-8 leaves the output as it found it.
[[gnu::target("ssse3")]] Quoted appendQuotedBlocks(Output& out, std::string_view text) {
    using Text::detail::blockFaults;
    const Text::detail::Utf8Tables tables = Text::detail::utf8Tables();
    // The most one block's bytes become, sixteen \u00xx escapes, and a block stored after them.
    constexpr std::size_t blockRoom = 16 * 6 + 16;
    const std::size_t start = out.size();
    out.push_back('"');
    const char* p = text.data();
    const char* const end = p + text.size();
    __m128i before = _mm_setzero_si128();
    __m128i faults = _mm_setzero_si128();
    bool highBefore = false;  // the block before had a byte from 0x80 up
    bool escaped = false;
    // Writes the `count` bytes of `block`, whose bytes start at `bytes`.
    const auto write = [&](__m128i block, const char* bytes, unsigned count) __attribute__((always_inline, target("ssse3"))) {
        const __m128i control = _mm_set1_epi8(0x1F);
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                         _mm_cmpeq_epi8(_mm_max_epu8(block, control), control));
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
        const bool high = _mm_movemask_epi8(block) != 0;
        if (high || highBefore) faults = _mm_or_si128(faults, blockFaults(tables, block, before));
        before = block;
        highBefore = high;
        char* o = out.room(blockRoom);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
        if (stops == 0) {
            out.wrote(count);
            return;
        }
        // Each byte to escape is written as its escape, and the bytes up to the next one as the
        // block moved to the front, in one store.
        escaped = true;
        unsigned rest = stops;
        auto i = static_cast<unsigned>(__builtin_ctz(rest));
        char* q = o + i;
        for (;;) {
            const char* escape = escapeTable.entries[static_cast<unsigned char>(bytes[i])];
            std::memcpy(q, escape, 8);
            q += escape[7];
            rest &= rest - 1;
            const unsigned next = rest == 0 ? count : static_cast<unsigned>(__builtin_ctz(rest));
            const __m128i moved =
                _mm_shuffle_epi8(block, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shiftIndices + i + 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), moved);
            q += next - (i + 1);
            if (next >= count) break;
            i = next;
        }
        out.wrote(static_cast<std::size_t>(q - o));
    };
    for (; end - p >= 16; p += 16) write(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), p, 16);
    // The rest, followed by spaces: ASCII, so a sequence cut short at the end is a fault there.
    alignas(16) char last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_set1_epi8(' '));
    const auto rest = static_cast<unsigned>(end - p);
    if (rest != 0) {
        Output::copy(last, p, rest);
        write(_mm_load_si128(reinterpret_cast<const __m128i*>(last)), last, rest);
    } else if (highBefore) {
        faults = _mm_or_si128(faults, blockFaults(tables, _mm_load_si128(reinterpret_cast<const __m128i*>(last)), before));
    }
    if (!Text::detail::noFaults(faults)) {
        out.truncate(start);
        return Quoted::invalid;
    }
    out.push_back('"');
    return escaped ? Quoted::escaped : Quoted::asItIs;
}
#endif

}  // namespace

// Appends `text` as a quoted JSON string in the stored form, bytes that are not valid UTF-8 written
// as U+FFFD (one per maximal ill-formed subsequence). Returns whether the text went in as it is.
bool detail::appendQuoted(WriterOutput& out, std::string_view text) {
    const std::size_t size = text.size();
#if defined(__x86_64__) || defined(__i386__)
    if (size >= 16 && Text::detail::hasSsse3()) {
        const Quoted quoted = appendQuotedBlocks(out, text);
        if (quoted != Quoted::invalid) return quoted == Quoted::asItIs;
        appendEscaped(out, Text::repairUtf8(text));
        return false;
    }
#endif
    const std::size_t i = plainPrefix(text);
    if (i == size) {
        out.push_back('"');
        out.append(text);
        out.push_back('"');
        return true;
    }
    if (Text::isValidUtf8(text.substr(i))) return !appendEscaped(out, text, i);
    appendEscaped(out, Text::repairUtf8(text));
    return false;
}

namespace {

[[noreturn]] void misuse(const char* what) { throw std::logic_error(std::string("Json::Writer: ") + what); }

}  // namespace

void detail::writerMisuse(const char* what) { misuse(what); }

void detail::WriterOutput::grow(std::size_t bytes) {
    // Within the reserved capacity the room is zero-filled a cache-sized step at a time, so that the
    // bytes written over it are still in the cache; past it, doubling moves the text.
    constexpr std::size_t fillStep = std::size_t{16} << 10;
    const std::size_t needed = used_ + bytes;
    std::size_t size = std::max({needed, text_.size() * 2, std::size_t{256}});
    if (needed <= text_.capacity()) size = std::min({size, text_.capacity(), std::max(needed, text_.size() + fillStep)});
    text_.resize(size);
}

void Writer::State::checkOrder(const Level& level, std::string_view key) const {
    const std::string_view last = level.lastKeyStart
                                      ? std::string_view(output.data() + *level.lastKeyStart, level.lastKeySize)
                                      : std::string_view(level.lastKey);
    if (detail::compareKeys(last, key) >= 0) {
        throw EncodingError({}, "The key \"" + std::string(key) + "\" was written after \"" + std::string(last) +
                                    "\": keys must come in ascending byte order, each once");
    }
}

void Writer::State::keepKey(Level& level, std::string_view key) {
    level.lastKeyStart.reset();
    level.lastKey.assign(key);
}

void Writer::State::key(std::string_view key) {
    Level* level = top();
    if (level == nullptr || !level->object) misuse("a key outside an object");
    if (level->keyWritten) misuse("two keys in a row");
    // Keys mostly differ in their first eight bytes, which order them as one number does.
    const std::uint64_t word = detail::leadingWord(key);
    if (level->hasKey && level->ascending && !(word > level->lastWord)) checkOrder(*level, key);
    level->lastWord = word;
    const bool first = !level->hasKey;
    level->hasKey = true;
    level->keyWritten = true;
    if (checking) {
        level->lastKeyStart.reset();
        level->lastKey.assign(key);
        return;
    }
    const std::size_t size = key.size();
    if (size != 0 && plainPrefix(key) == size) {
        // The comma, the quoted key and the colon in one piece.
        char* out = output.room(size + 4);
        *out = ',';
        out += first ? 0 : 1;
        *out = '"';
        Output::copy(out + 1, key.data(), size);
        out[size + 1] = '"';
        out[size + 2] = ':';
        const std::size_t written = size + (first ? 3 : 4);
        level->lastKeyStart = output.size() + written - size - 2;
        level->lastKeySize = size;
        output.wrote(written);
        return;
    }
    if (!first) output.push_back(',');
    const std::size_t start = output.size() + 1;
    if (appendQuoted(output, key)) {
        level->lastKeyStart = start;
    } else {
        level->lastKeyStart.reset();
        level->lastKey.assign(key);
    }
    level->lastKeySize = key.size();
    output.push_back(':');
}

template <class Dom>
void Writer::State::writeDom(const Dom& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null: null(); return;
    case nlohmann::json::value_t::boolean: boolean(value.template get<bool>()); return;
    case nlohmann::json::value_t::number_integer: integer(value.template get<std::int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: integer(value.template get<std::uint64_t>()); return;
    case nlohmann::json::value_t::number_float: number(value.template get<double>()); return;
    case nlohmann::json::value_t::string:
        beforeValue();
        writeText(value.template get_ref<const std::string&>());
        return;
    case nlohmann::json::value_t::object:
        open(true, !std::is_same_v<Dom, nlohmann::ordered_json>);
        for (const auto& [name, member] : value.template get_ref<const typename Dom::object_t&>()) {
            key(name);
            try {
                writeDom(member);
            } catch (const EncodingError& error) {
                throw error.within(CodingPath(name));
            }
        }
        close(true);
        return;
    case nlohmann::json::value_t::array: {
        open(false);
        const auto& elements = value.template get_ref<const typename Dom::array_t&>();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            try {
                writeDom(elements[i]);
            } catch (const EncodingError& error) {
                throw error.within(CodingPath::index(i));
            }
        }
        close(false);
        return;
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        throw EncodingError({}, std::string("A ") + value.type_name() + " value has no JSON text");
    }
}

void Writer::State::number(double value) {
    if (!std::isfinite(value)) detail::throwNonFinite(value);
    beforeValue();
    if (checking) return;
    char* out = output.room(32);
    output.wrote(static_cast<std::size_t>(formatNumber(value, out) - out));
}

// The size of the last text a writer on this thread gave: the next writer sets that much room
// aside, as texts written one after the other (snapshots, batches) tend to be alike in size.
std::size_t& Writer::lastSize() {
    thread_local std::size_t size = 0;
    return size;
}

Writer::Writer(Mode mode) : state_(std::make_unique_for_overwrite<State>()) {
    state_->checking = mode == Mode::check;
    if (!state_->checking)
        state_->output.reserve(std::min(lastSize() + lastSize() / 8, std::size_t{64} << 20));
}
Writer::~Writer() = default;

void Writer::key(std::string_view key) { state_->key(key); }

void Writer::number(double value) { state_->number(value); }

void detail::throwNonFinite(double value) {
    const char* text = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    throw EncodingError({}, std::string("Unable to encode the non-finite number ") + text + " as JSON");
}

double detail::shortFloatValue(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    if (result.ec != std::errc()) return value;
    double parsed = 0;
    if (std::from_chars(buffer, result.ptr, parsed).ec != std::errc()) return value;
    // Near the largest float the short text can lie just beyond the float range; keep the exact
    // value there.
    const bool fits = std::abs(parsed) <= std::numeric_limits<float>::max();
    return fits && static_cast<float>(parsed) == value ? parsed : static_cast<double>(value);
}

void Writer::json(const nlohmann::json& value) { state_->writeDom(value); }

void Writer::json(const nlohmann::ordered_json& value) { state_->writeDom(value); }

std::string Writer::take() {
    if (state_->depth != 0 || !state_->rootWritten) misuse("the value is not complete");
    std::string text = state_->output.take();
    if (!state_->checking) lastSize() = text.size();
    state_ = std::make_unique_for_overwrite<State>();
    return text;
}

}  // namespace Platform::Json
