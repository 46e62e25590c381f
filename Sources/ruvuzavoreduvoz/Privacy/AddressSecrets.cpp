#include "ruvuzavoreduvoz/Privacy/AddressSecrets.hpp"

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace ruvuzavoreduvoz::Privacy {

namespace {

// Normalised as `normalisedName` leaves them, sorted for the binary search.
constexpr std::array<std::string_view, 36> secretNames = {
    "accesskey", "accesstoken", "apikey", "auth", "authorization", "authtoken",
    "clientsecret", "code", "idtoken", "jsessionid", "jwt", "key",
    "oauthtoken", "oauthverifier", "otp", "pass", "passcode", "passphrase",
    "passwd", "password", "phpsessid", "privatekey", "pwd", "refreshtoken",
    "secret", "sessid", "session", "sessionid", "sessionkey", "sessiontoken",
    "sid", "sig", "signature", "state", "token", "totp",
};
static_assert(std::is_sorted(secretNames.begin(), secretNames.end()));

constexpr std::array<std::string_view, 5> secretEndings = {"token", "secret", "password", "sessionid", "signature"};

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '%' || c == '~' || c == '[' || c == ']';
}

bool endsValue(char c) {
    switch (c) {
        case '&': case '#': case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
        case '"': case '\'': case '<': case '>': case '`':
            return true;
        default:
            return false;
    }
}

std::string normalisedName(std::string_view name) {
    const std::optional<std::string> decoded = Platform::Url::percentDecode(name);
    std::string out;
    for (char c : decoded ? std::string_view(*decoded) : name) {
        if (c == '_' || c == '-' || c == '.' || c == '[' || c == ']') continue;
        out += Platform::Text::asciiLower(c);
    }
    return out;
}

}  // namespace

bool AddressSecrets::isSecretName(std::string_view name) {
    const std::string normal = normalisedName(name);
    if (normal.empty()) return false;
    if (std::binary_search(secretNames.begin(), secretNames.end(), std::string_view(normal))) return true;
    return std::any_of(secretEndings.begin(), secretEndings.end(),
                       [&](std::string_view ending) { return std::string_view(normal).ends_with(ending); });
}

std::string AddressSecrets::redact(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '?' && text[i] != '&' && text[i] != '#') continue;
        std::size_t nameEnd = i + 1;
        while (nameEnd < text.size() && isNameCharacter(text[nameEnd])) ++nameEnd;
        if (nameEnd == i + 1 || nameEnd >= text.size() || text[nameEnd] != '=') continue;
        if (!isSecretName(text.substr(i + 1, nameEnd - i - 1))) continue;
        const std::size_t valueStart = nameEnd + 1;
        std::size_t valueEnd = valueStart;
        while (valueEnd < text.size() && !endsValue(text[valueEnd])) ++valueEnd;
        const std::string_view value = text.substr(valueStart, valueEnd - valueStart);
        if (!value.empty() && value != marker) {
            out.append(text.substr(copied, valueStart - copied));
            out.append(marker);
            copied = valueEnd;
        }
        i = valueEnd - 1;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

}  // namespace ruvuzavoreduvoz::Privacy
