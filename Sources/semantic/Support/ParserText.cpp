#include "semantic/Support/ParserText.hpp"

#include <charconv>

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Text.hpp"

namespace semantic {

namespace Text = ::Platform::Text;

std::optional<std::string> clean(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = Text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string bounded(std::string_view text, std::int64_t bytes) { return std::string(Text::boundedBytes(text, bytes)); }

namespace {

template <class Parts>
std::string fingerprintOf(const Parts& parts) {
    ::Platform::ByteBuilder builder;
    for (const auto& part : parts) builder.appendField(std::string_view(part));
    return ::Platform::digestHex128(builder.sha256());
}

}  // namespace

std::string fingerprint(std::initializer_list<std::string_view> parts) { return fingerprintOf(parts); }

std::string fingerprint(const std::vector<std::string>& parts) { return fingerprintOf(parts); }

std::string keyComponent(std::string_view text) {
    const std::string_view head = Text::scalarPrefix(text, 96);
    std::string result;
    bool previousReplaced = false;
    for (std::size_t offset = 0; offset < head.size();) {
        const char32_t scalar = Text::nextScalar(head, offset);
        const bool letterOrDigit =
            (scalar >= U'a' && scalar <= U'z') || (scalar >= U'A' && scalar <= U'Z') || (scalar >= U'0' && scalar <= U'9');
        if (letterOrDigit) {
            result += static_cast<char>(scalar >= U'A' && scalar <= U'Z' ? scalar - U'A' + U'a' : scalar);
            previousReplaced = false;
        } else if (scalar == U'.' || scalar == U'_' || scalar == U'-') {
            result += static_cast<char>(scalar);
            previousReplaced = false;
        } else {
            if (!previousReplaced) result += '-';
            previousReplaced = true;
        }
    }
    const auto first = result.find_first_not_of('-');
    if (first == std::string::npos) return {};
    const auto last = result.find_last_not_of('-');
    return result.substr(first, last - first + 1);
}

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // A "-" stays for the range check: "-9223372036854775808" fits although its digits alone do not.
    const std::string_view number = text.starts_with('-') ? text : digits;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace semantic
