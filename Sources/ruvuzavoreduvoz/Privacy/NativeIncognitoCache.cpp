#include "ruvuzavoreduvoz/Privacy/NativeIncognitoCache.hpp"

#include "Platform/BrowserScripting/BrowserScripting.hpp"

#include <array>
#include <chrono>
#include <utility>

namespace ruvuzavoreduvoz {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> browsers{{
    {"com.google.Chrome", "Google Chrome"},
    {"com.brave.Browser", "Brave Browser"},
    {"com.microsoft.edgemac", "Microsoft Edge"},
    {"com.vivaldi.Vivaldi", "Vivaldi"},
    {"com.operasoftware.Opera", "Opera"},
    {"org.chromium.Chromium", "Chromium"},
}};

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

NativeIncognitoCache::NativeIncognitoCache(std::shared_ptr<Platform::BrowserScripting> scripting, Clock clock)
    : scripting_(std::move(scripting)), clock_(std::move(clock)) {}

NativeIncognitoCache& NativeIncognitoCache::shared() {
    static NativeIncognitoCache cache(Platform::systemBrowserScripting(), monotonicSeconds);
    return cache;
}

std::optional<std::string_view> NativeIncognitoCache::browserName(std::string_view appID) {
    for (const auto& [identifier, name] : browsers)
        if (identifier == appID) return name;
    return std::nullopt;
}

std::string NativeIncognitoCache::script(std::string_view name) {
    const std::string application = "\"" + std::string(name) + "\"";
    return "if application " + application + " is running then\n"
           "    tell application " + application + "\n"
           "        set private_titles to {}\n"
           "        repeat with w in every window\n"
           "            set is_private to false\n"
           "            try\n"
           "                if mode of w is \"incognito\" then set is_private to true\n"
           "            end try\n"
           "            if not is_private then\n"
           "                try\n"
           "                    if incognito of w then set is_private to true\n"
           "                end try\n"
           "            end if\n"
           "            if is_private then set end of private_titles to name of w\n"
           "        end repeat\n"
           "        return private_titles\n"
           "    end tell\n"
           "end if";
}

bool NativeIncognitoCache::isPrivate(std::string_view appID, std::string_view title) {
    std::optional<std::string_view> name = browserName(appID);
    if (!name) return false;
    const double now = clock_();
    std::lock_guard lock(mutex_);
    auto found = cache_.find(appID);
    if (found != cache_.end()) {
        const Entry& entry = found->second;
        const double elapsed = now - entry.at;
        if (entry.titles && elapsed < answerLifetime) return entry.titles->contains(title);
        if (!entry.titles && elapsed < failureLifetime) return false;
    }
    Entry fresh{now, std::nullopt};
    if (auto titles = scripting_->run(script(*name))) fresh.titles.emplace(titles->begin(), titles->end());
    bool answer = fresh.titles && fresh.titles->contains(title);
    cache_.insert_or_assign(std::string(appID), std::move(fresh));
    return answer;
}

}  // namespace ruvuzavoreduvoz
