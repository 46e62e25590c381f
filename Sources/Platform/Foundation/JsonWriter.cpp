#include "Platform/Foundation/JsonWriter.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Platform::Json {

namespace {

// The shortest text that reads back to `value` (finite), laid out as the stored form has always
// been: plain decimals while the decimal point lies within 15 digits and no more than four zeros
// follow it ("2.0", "0.0001", "123456789012345.0"), otherwise one digit, a fraction when there is
// one and an exponent of at least two digits ("1e-05", "1.5e+300", "1e+16"). Returns the end.
char* formatNumber(double value, char* out) {
    if (std::signbit(value)) {
        *out++ = '-';
        value = -value;
    }
    if (value == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x.
    char scientific[32];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    char digits[24];
    int count = 0;
    const char* p = scientific;
    for (; p != result.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);

    constexpr int minimumExponent = -4;
    constexpr int maximumExponent = 15;
    const int k = count;          // digits
    const int n = exponent + 1;   // position of the decimal point after the first digit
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

[[noreturn]] void throwNonFinite(double value) {
    const char* text = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    throw EncodingError({}, std::string("Unable to encode the non-finite number ") + text + " as JSON");
}

// Whether `text` is valid UTF-8 whose only control characters are those with a short escape
// (\b \t \n \f \r): text the underlying writer escapes exactly as the stored form does.
bool plainText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        if (length - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            // No byte below 0x20 and none from 0x80 on.
            if ((((word - 0x2020202020202020u) | word) & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        const std::uint8_t byte = bytes[i];
        if (byte >= 0x20 && byte < 0x80) {
            ++i;
        } else if (byte < 0x20) {
            if (byte != '\b' && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r') return false;
            ++i;
        } else {
            UChar32 scalar;
            U8_NEXT(bytes, i, length, scalar);
            if (scalar < 0) return false;
        }
    }
    return true;
}

// `text` as a quoted JSON string in the stored form: valid UTF-8 as it is, bad bytes as U+FFFD
// (one per maximal ill-formed subsequence), '"' and '\\' escaped, control characters as their
// short escape or as \u00xx.
void appendQuoted(std::string& out, std::string_view text) {
    std::string repaired;
    if (!Text::isValidUtf8(text)) {
        repaired = Text::repairUtf8(text);
        text = repaired;
    }
    out.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[static_cast<unsigned char>(c) >> 4]);
                out.push_back(hex[static_cast<unsigned char>(c) & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

[[noreturn]] void misuse(const char* what) { throw std::logic_error(std::string("Json::Writer: ") + what); }

}  // namespace

struct Writer::State {
    struct Level {
        bool object;
        bool keyWritten;      // an object's key waits for its value
        bool hasKey;          // `lastKey` holds the object's previous key
        std::string lastKey;
    };

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer{buffer};
    std::vector<Level> levels;
    std::size_t depth = 0;  // levels in use; `levels` keeps the others for their key buffers
    bool rootWritten = false;
    std::string scratch;

    Level* top() { return depth == 0 ? nullptr : &levels[depth - 1]; }

    // Checks that a value may come here and marks its place as used.
    void beforeValue() {
        if (Level* level = top()) {
            if (level->object) {
                if (!level->keyWritten) misuse("a value inside an object needs a key first");
                level->keyWritten = false;
            }
        } else {
            if (rootWritten) misuse("only one value may be written");
            rootWritten = true;
        }
    }

    void open(bool object) {
        beforeValue();
        if (depth == levels.size()) levels.emplace_back();
        Level& level = levels[depth++];
        level.object = object;
        level.keyWritten = false;
        level.hasKey = false;
    }

    void close(bool object) {
        Level* level = top();
        if (level == nullptr || level->object != object) misuse(object ? "no object to end" : "no array to end");
        if (level->keyWritten) misuse("a key without a value");
        --depth;
    }

    void key(std::string_view key) {
        Level* level = top();
        if (level == nullptr || !level->object) misuse("a key outside an object");
        if (level->keyWritten) misuse("two keys in a row");
        if (level->hasKey && !(std::string_view(level->lastKey) < key)) {
            throw EncodingError({}, "The key \"" + std::string(key) + "\" was written after \"" + level->lastKey +
                                        "\": keys must come in ascending byte order, each once");
        }
        level->lastKey.assign(key);
        level->hasKey = true;
        level->keyWritten = true;
        writeText(key, true);
    }

    void writeText(std::string_view text, bool isKey) {
        if (text.size() >= std::numeric_limits<rapidjson::SizeType>::max()) misuse("a text beyond 4 GiB");
        if (plainText(text)) {
            const auto size = static_cast<rapidjson::SizeType>(text.size());
            isKey ? writer.Key(text.data(), size) : writer.String(text.data(), size);
            return;
        }
        scratch.clear();
        appendQuoted(scratch, text);
        writer.RawValue(scratch.data(), scratch.size(), rapidjson::kStringType);
    }

    void writeDom(const nlohmann::json& value) {
        switch (value.type()) {
        case nlohmann::json::value_t::null: beforeValue(); writer.Null(); return;
        case nlohmann::json::value_t::boolean: beforeValue(); writer.Bool(value.get<bool>()); return;
        case nlohmann::json::value_t::number_integer:
            beforeValue();
            writer.Int64(value.get<std::int64_t>());
            return;
        case nlohmann::json::value_t::number_unsigned:
            beforeValue();
            writer.Uint64(value.get<std::uint64_t>());
            return;
        case nlohmann::json::value_t::number_float: number(value.get<double>()); return;
        case nlohmann::json::value_t::string:
            beforeValue();
            writeText(value.get_ref<const std::string&>(), false);
            return;
        case nlohmann::json::value_t::object:
            open(true);
            writer.StartObject();
            for (const auto& [name, member] : value.get_ref<const nlohmann::json::object_t&>()) {
                key(name);
                try {
                    writeDom(member);
                } catch (const EncodingError& error) {
                    throw error.within(CodingPath(name));
                }
            }
            close(true);
            writer.EndObject();
            return;
        case nlohmann::json::value_t::array: {
            open(false);
            writer.StartArray();
            const auto& elements = value.get_ref<const nlohmann::json::array_t&>();
            for (std::size_t i = 0; i < elements.size(); ++i) {
                try {
                    writeDom(elements[i]);
                } catch (const EncodingError& error) {
                    throw error.within(CodingPath::index(i));
                }
            }
            close(false);
            writer.EndArray();
            return;
        }
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            throw EncodingError({}, std::string("A ") + value.type_name() + " value has no JSON text");
        }
    }

    void number(double value) {
        if (!std::isfinite(value)) throwNonFinite(value);
        beforeValue();
        char text[32];
        const char* end = formatNumber(value, text);
        writer.RawValue(text, static_cast<std::size_t>(end - text), rapidjson::kNumberType);
    }
};

Writer::Writer() : state_(std::make_unique<State>()) {}
Writer::~Writer() = default;

void Writer::startObject() {
    state_->open(true);
    state_->writer.StartObject();
}

void Writer::endObject() {
    state_->close(true);
    state_->writer.EndObject();
}

void Writer::startArray() {
    state_->open(false);
    state_->writer.StartArray();
}

void Writer::endArray() {
    state_->close(false);
    state_->writer.EndArray();
}

void Writer::key(std::string_view key) { state_->key(key); }

void Writer::null() {
    state_->beforeValue();
    state_->writer.Null();
}

void Writer::boolean(bool value) {
    state_->beforeValue();
    state_->writer.Bool(value);
}

void Writer::integer(std::int64_t value) {
    state_->beforeValue();
    state_->writer.Int64(value);
}

void Writer::unsignedInteger(std::uint64_t value) {
    state_->beforeValue();
    state_->writer.Uint64(value);
}

void Writer::number(double value) { state_->number(value); }

void Writer::string(std::string_view text) {
    state_->beforeValue();
    state_->writeText(text, false);
}

void Writer::json(const nlohmann::json& value) { state_->writeDom(value); }

std::string Writer::take() {
    if (state_->depth != 0 || !state_->rootWritten) misuse("the value is not complete");
    std::string text(state_->buffer.GetString(), state_->buffer.GetSize());
    state_ = std::make_unique<State>();
    return text;
}

}  // namespace Platform::Json
