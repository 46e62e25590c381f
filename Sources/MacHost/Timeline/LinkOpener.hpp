#pragma once

#include "Platform/Foundation/Url.hpp"

#include <filesystem>
#include <functional>
#include <string_view>

// Opens an activity's reopen link on the desktop: web addresses, and the links of the few
// applications the cards link into. Anything else fails without starting a program.
namespace MacHost {

class LinkOpener {
public:
    // Hands the URL to the desktop; answers whether the desktop took it.
    using HandOver = std::function<bool(const Platform::Url& url)>;
    // Whether an application is registered for a lower-cased scheme.
    using HasHandler = std::function<bool(std::string_view scheme)>;

    LinkOpener(HandOver handOver, HasHandler hasHandler);

    // Opens `url`: http and https are handed over as they are; the applications' schemes (vscode,
    // vscode-insiders, obsidian, slack, things, bear, spotify) only when an application handles
    // them. False, with nothing handed over, for any other scheme, for a scheme without a handler,
    // and when the desktop refuses the URL.
    bool open(const Platform::Url& url) const;
    // Hands the file at the absolute path `file` over as a "file" URL, for the desktop's handler of
    // its kind; false for a relative path and when the desktop refuses it.
    bool openFile(const std::filesystem::path& file) const;

    // Whether `scheme` (any letter case) is one the opener may hand over.
    static bool isOpenable(std::string_view scheme);

private:
    HandOver handOver_;
    HasHandler hasHandler_;
};

}  // namespace MacHost
