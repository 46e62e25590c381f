#include "ruvuzavoreduvoz/Privacy/NativeIncognitoCache.hpp"

#include "Platform/BrowserScripting/BrowserScripting.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <utility>

namespace ruvuzavoreduvoz {

NativeIncognitoCache::NativeIncognitoCache(std::shared_ptr<Platform::BrowserScripting> scripting, Clock clock)
    : scripting_(std::move(scripting)), clock_(std::move(clock)) {}

NativeIncognitoCache& NativeIncognitoCache::shared() {
    static NativeIncognitoCache cache(Platform::systemBrowserScripting(),
                                      [clock = Platform::systemClock()] { return clock->uptime(); });
    return cache;
}

bool NativeIncognitoCache::isPrivate(std::string_view appID, std::string_view title) {
    if (!Platform::BrowserScripting::browserName(appID)) return false;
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
    if (auto titles = scripting_->privateWindowTitles(appID)) fresh.titles.emplace(titles->begin(), titles->end());
    bool answer = fresh.titles && fresh.titles->contains(title);
    cache_.insert_or_assign(std::string(appID), std::move(fresh));
    return answer;
}

}  // namespace ruvuzavoreduvoz
