#include "Platform/Foundation/JsonWriter.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/Text.hpp"

#include <unicode/utf8.h>

#include <algorithm>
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

// The text of the double a ShortFloat stands for (see detail::shortFloatValue), without that double:
// the float's own text has at most 15 significant digits, so the shortest text of the double nearest
// to it has the same digits; any other decimal of at most 15 digits lies outside that double's
// rounding interval.
char* formatShortFloat(float value, char* out) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return layout(std::signbit(value), decimalOf(text, result.ptr), out);
}

// The text being written. `text` is grown ahead of the writing in blocks that stay in the cache
// until they are written over, and cut to the bytes written when the text is taken; bytes go in
// through a plain store, with no check of the string's own size each time.
class Output {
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
        std::memcpy(room(count), bytes, count);
        used_ += count;
    }
    void append(const char* from, const char* to) { append(from, static_cast<std::size_t>(to - from)); }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    Output& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }
    // Marks `count` bytes written at room()'s position.
    void wrote(std::size_t count) { used_ += count; }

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
    // (the room is zero-filled as it grows).
    [[gnu::noinline]] void grow(std::size_t bytes) {
        text_.resize(std::max({used_ + bytes, text_.size() * 2, std::size_t{256}}));
    }

    std::string text_;
    std::size_t used_ = 0;
};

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
bool appendQuoted(Output& out, std::string_view text) {
    // Plain ASCII with nothing to escape, the form of most keys and many values, in one pass.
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

[[noreturn]] void misuse(const char* what) { throw std::logic_error(std::string("Json::Writer: ") + what); }

}  // namespace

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
    };

    Output output;
    std::vector<Level> levels;
    std::size_t depth = 0;  // levels in use; `levels` keeps the others for their key buffers
    bool rootWritten = false;
    // Values are checked and nothing is written.
    bool checking = false;
    std::string scratch;

    Level* top() { return depth == 0 ? nullptr : &levels[depth - 1]; }

    // Checks that a value may come here, marks its place as used and writes the comma before an
    // array's second and later elements (an object's members get theirs with their keys).
    [[gnu::always_inline]] void beforeValue() {
        if (Level* level = top()) {
            if (level->object) {
                if (!level->keyWritten) misuse("a value inside an object needs a key first");
                level->keyWritten = false;
            } else {
                if (level->hasKey && !checking) output.push_back(',');
                level->hasKey = true;
            }
        } else {
            if (rootWritten) misuse("only one value may be written");
            rootWritten = true;
        }
    }

    void open(bool object, bool ascending = true) {
        beforeValue();
        if (depth == levels.size()) levels.emplace_back();
        Level& level = levels[depth++];
        level.object = object;
        level.keyWritten = false;
        level.hasKey = false;
        level.ascending = ascending;
        if (!checking) output.push_back(object ? '{' : '[');
    }

    void close(bool object) {
        Level* level = top();
        if (level == nullptr || level->object != object) misuse(object ? "no object to end" : "no array to end");
        if (level->keyWritten) misuse("a key without a value");
        --depth;
        if (!checking) output.push_back(object ? '}' : ']');
    }

    void key(std::string_view key) {
        Level* level = top();
        if (level == nullptr || !level->object) misuse("a key outside an object");
        if (level->keyWritten) misuse("two keys in a row");
        if (level->hasKey && level->ascending) {
            const std::string_view last = level->lastKeyStart
                                              ? std::string_view(output.data() + *level->lastKeyStart,
                                                                 level->lastKeySize)
                                              : std::string_view(level->lastKey);
            if (detail::compareKeys(last, key) >= 0) {
                throw EncodingError({}, "The key \"" + std::string(key) + "\" was written after \"" +
                                            std::string(last) + "\": keys must come in ascending byte order, each once");
            }
        }
        const bool first = !level->hasKey;
        level->hasKey = true;
        level->keyWritten = true;
        if (checking) {
            level->lastKeyStart.reset();
            level->lastKey.assign(key);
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

    void writeText(std::string_view text) {
        if (!checking) appendQuoted(output, text);
    }

    // A number or literal given as its text.
    void raw(std::string_view text) { output.append(text); }

    template <class Integer>
    void integer(Integer value) {
        beforeValue();
        if (checking) return;
        char* out = output.room(24);
        output.wrote(static_cast<std::size_t>(std::to_chars(out, out + 24, value).ptr - out));
    }

    // A sorted tree's objects go out in ascending key order; an ordered tree's in insertion order.
    template <class Dom>
    void writeDom(const Dom& value) {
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

    void null() {
        beforeValue();
        if (!checking) raw("null");
    }

    void boolean(bool value) {
        beforeValue();
        if (!checking) raw(value ? std::string_view("true") : std::string_view("false"));
    }

    void number(double value) {
        if (!std::isfinite(value)) detail::throwNonFinite(value);
        beforeValue();
        if (checking) return;
        char* out = output.room(32);
        output.wrote(static_cast<std::size_t>(formatNumber(value, out) - out));
    }

    // Near the top of the float range the double of a ShortFloat may be the float's own value
    // instead; there it is taken the long way.
    void number(ShortFloat value) {
        if (!std::isfinite(value.value)) detail::throwNonFinite(value.value);
        if (std::abs(value.value) > 1e38f) {
            number(detail::shortFloatValue(value.value));
            return;
        }
        beforeValue();
        if (checking) return;
        char* out = output.room(32);
        output.wrote(static_cast<std::size_t>(formatShortFloat(value.value, out) - out));
    }
};

// The size of the last text a writer on this thread gave: the next writer sets that much room
// aside, as texts written one after the other (snapshots, batches) tend to be alike in size.
std::size_t& Writer::lastSize() {
    thread_local std::size_t size = 0;
    return size;
}

Writer::Writer(Mode mode) : state_(std::make_unique<State>()) {
    state_->checking = mode == Mode::check;
    if (!state_->checking)
        state_->output.reserve(std::min(lastSize() + lastSize() / 8, std::size_t{64} << 20));
}
Writer::~Writer() = default;

void Writer::startObject() { state_->open(true); }

void Writer::startObjectInWrittenOrder() { state_->open(true, false); }

void Writer::endObject() { state_->close(true); }

void Writer::startArray() { state_->open(false); }

void Writer::endArray() { state_->close(false); }

void Writer::key(std::string_view key) { state_->key(key); }

void Writer::null() { state_->null(); }

void Writer::boolean(bool value) { state_->boolean(value); }

void Writer::integer(std::int64_t value) { state_->integer(value); }

void Writer::unsignedInteger(std::uint64_t value) { state_->integer(value); }

void Writer::number(double value) { state_->number(value); }

void Writer::number(ShortFloat value) { state_->number(value); }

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

void Writer::string(std::string_view text) {
    state_->beforeValue();
    state_->writeText(text);
}

void Writer::json(const nlohmann::json& value) { state_->writeDom(value); }

void Writer::json(const nlohmann::ordered_json& value) { state_->writeDom(value); }

std::string Writer::take() {
    if (state_->depth != 0 || !state_->rootWritten) misuse("the value is not complete");
    std::string text = state_->output.take();
    if (!state_->checking) lastSize() = text.size();
    state_ = std::make_unique<State>();
    return text;
}

}  // namespace Platform::Json
