#include "ruvuzavoreduvoz/Walk/AddressText.hpp"

#include "Platform/Foundation/WebScheme.hpp"
#include "ruvuzavoreduvoz/Privacy/AddressSecrets.hpp"

#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"

namespace ruvuzavoreduvoz {

bool AddressText::isWebAddress(std::string_view text) {
    const std::optional<Platform::Url> url = Platform::Url::parse(text);
    if (!url || !Platform::isWebUrl(*url) || !url->host()) return false;
    static const Platform::Regex letterOrDigit = Platform::Regex::compile("[\\p{L}\\p{M}\\p{N}]");
    return letterOrDigit.isFound(*url->host());
}

std::string AddressText::withoutPassword(std::string_view text) {
    const std::optional<Platform::Url> url = Platform::Url::parse(text);
    if (!url || !url->hasAuthority()) return std::string(text);
    const std::optional<std::string> user = url->user();
    const std::optional<std::string> password = url->password();
    if (!user || !password) return std::string(text);
    // The parser keeps the text as written: the user information starts right after "//".
    const std::optional<std::string> scheme = url->scheme();
    const std::size_t start = (scheme ? scheme->size() + 1 : 0) + 2;
    const std::size_t passwordEnd = start + user->size() + 1 + password->size();
    if (passwordEnd >= text.size() || text.compare(start, user->size(), *user) != 0 ||
        text[start + user->size()] != ':' || text[passwordEnd] != '@')
        return std::string(text);
    std::string result(text.substr(0, start + user->size()));
    result.append(text.substr(passwordEnd));
    return result;
}

std::optional<std::string> AddressText::withoutPasswordIfAny(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return withoutPassword(*text);
}

std::string AddressText::kept(std::string_view text) {
    return Privacy::AddressSecrets::redact(withoutPassword(text));
}

std::optional<std::string> AddressText::keptIfAny(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return kept(*text);
}

}  // namespace ruvuzavoreduvoz
