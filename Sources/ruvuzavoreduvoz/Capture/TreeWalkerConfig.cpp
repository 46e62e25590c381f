#include "ruvuzavoreduvoz/Capture/TreeWalkerConfig.hpp"

#include "Platform/Foundation/Text.hpp"

#include <array>
#include <string>

namespace ruvuzavoreduvoz {

bool TreeWalkerConfig::excludes(std::string_view app) {
    static constexpr std::array<std::string_view, 13> names{
        "1password", "bitwarden",  "lastpass",    "dashlane",        "keepassxc",
        "keychain access", "passwords", "密码",  "パスワード", "quillframe",
        "loginwindow", "screencaptureui", "screenshot",
    };
    const std::string lowered = Platform::Text::lowercased(app);
    for (std::string_view name : names)
        if (lowered.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace ruvuzavoreduvoz
