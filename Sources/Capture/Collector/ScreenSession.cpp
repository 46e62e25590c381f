#include "Capture/Collector/ScreenSession.hpp"

#include <string_view>
#include <utility>

namespace Capture {

namespace {

// The boolean under `key`; none when it is missing or not a boolean.
std::optional<bool> flag(const std::map<std::string, Platform::SessionValue, std::less<>>& dictionary,
                         std::string_view key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) return std::nullopt;
    if (const bool* value = std::get_if<bool>(&found->second)) return *value;
    return std::nullopt;
}

}  // namespace

bool ScreenSession::isLocked(const Platform::SessionDictionary& dictionary) {
    if (!dictionary || dictionary->empty()) return true;
    if (flag(*dictionary, Platform::SessionKey::screenIsLocked) == true) return true;
    if (flag(*dictionary, Platform::SessionKey::onConsole) != true) return true;
    if (flag(*dictionary, Platform::SessionKey::loginDone) != true) return true;
    return false;
}

std::function<bool()> ScreenSession::reader(std::shared_ptr<Platform::LoginSession> session) {
    return [session = std::move(session)] { return isLocked(session->dictionary()); };
}

}  // namespace Capture
