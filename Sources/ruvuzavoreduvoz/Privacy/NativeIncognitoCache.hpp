#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Platform {
class BrowserScripting;
}

namespace ruvuzavoreduvoz {

// Asks a running Chromium-family browser for the titles of its private windows. A browser's answer
// is kept for 2 seconds after its query started, a failure for 30 seconds.
class NativeIncognitoCache {
public:
    // Seconds on a clock that never goes backwards.
    using Clock = std::function<double()>;

    NativeIncognitoCache(std::shared_ptr<Platform::BrowserScripting> scripting, Clock clock);

    // The process-wide cache, over the machine's scripting service and the uptime of the system clock.
    static NativeIncognitoCache& shared();

    // Whether the browser with bundle identifier `appID` reports a private window titled exactly
    // `title`. Applications that are not browsers the scripting service can ask
    // (BrowserScripting::browserName) are never asked and answer false; a query that fails reads
    // as not private. Holds the cache's lock for the whole call, the query included, so one query
    // runs at a time.
    bool isPrivate(std::string_view appID, std::string_view title);

    static constexpr double answerLifetime = 2.0;
    static constexpr double failureLifetime = 30.0;

private:
    struct Entry {
        double at = 0;
        std::optional<std::set<std::string, std::less<>>> titles;  // none: the query failed
    };

    std::shared_ptr<Platform::BrowserScripting> scripting_;
    Clock clock_;
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> cache_;
};

}  // namespace ruvuzavoreduvoz
