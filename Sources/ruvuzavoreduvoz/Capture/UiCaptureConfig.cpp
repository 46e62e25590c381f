#include "ruvuzavoreduvoz/Capture/UiCaptureConfig.hpp"

#include "ruvuzavoreduvoz/Privacy/Incognito.hpp"
#include "ruvuzavoreduvoz/Privacy/WindowPattern.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Log/Log.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace ruvuzavoreduvoz {

namespace Json = Platform::Json;
namespace Text = Platform::Text;

namespace {

// The engine's work limit for one title search, in its units of roughly a millisecond.
constexpr std::int32_t titleSearchTimeLimit = 20;
// The most title expressions kept compiled; past it the store starts over.
constexpr std::size_t maximumCompiledExpressions = 256;

const Platform::Log::Logger& captureLog() {
    static const Platform::Log::Logger logger("Capture");
    return logger;
}

// Title expressions compiled once per text, shared by every configuration.
class TitleExpressions {
public:
    struct Entry {
        std::optional<Platform::Regex> regex;  // none: not a valid expression
        bool timeoutReported = false;
    };

    static TitleExpressions& shared() {
        static TitleExpressions expressions;
        return expressions;
    }

    // Whether `pattern` finds a match in `title`; a search past the time limit counts as one.
    bool found(const std::string& pattern, std::string_view title) {
        std::shared_ptr<Entry> entry = lookup(pattern);
        if (!entry->regex) return false;
        try {
            return entry->regex->isFound(title);
        } catch (const Platform::RegexError& error) {
            bool report = false;
            {
                std::lock_guard lock(mutex_);
                report = !std::exchange(entry->timeoutReported, true);
            }
            if (report)
                captureLog().error("Window title expression \"" + pattern + "\" gave up (" + error.message() +
                                   "); matching windows are not captured");
            return true;
        }
    }

private:
    std::shared_ptr<Entry> lookup(const std::string& pattern) {
        {
            std::lock_guard lock(mutex_);
            if (auto found = entries_.find(pattern); found != entries_.end()) return found->second;
        }
        auto entry = std::make_shared<Entry>();
        try {
            entry->regex = Platform::Regex::compile(pattern, Platform::Regex::Options{.timeLimit = titleSearchTimeLimit});
        } catch (const Platform::RegexError& error) {
            entry->regex.reset();
            bool report = false;
            {
                std::lock_guard lock(mutex_);
                if (reported_.size() >= maximumCompiledExpressions) reported_.clear();
                report = reported_.insert(pattern).second;
            }
            if (report)
                captureLog().error("Window title expression \"" + pattern + "\" is not valid and excludes nothing: " +
                                   error.message());
        }
        std::lock_guard lock(mutex_);
        if (entries_.size() >= maximumCompiledExpressions) entries_.clear();
        return entries_.try_emplace(pattern, std::move(entry)).first->second;
    }

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries_;
    std::set<std::string, std::less<>> reported_;
};

}  // namespace

std::string_view text(ExtractionThreadPriority priority) { return Json::enumText(priority); }

std::optional<ExtractionThreadPriority> extractionThreadPriority(std::string_view form) {
    return Json::enumFromText<ExtractionThreadPriority>(form);
}

std::vector<std::string> UiCaptureConfig::defaultExcludedApps() {
    return {"1Password", "Bitwarden", "LastPass", "Dashlane", "KeePassXC", "Keychain Access",
            "Credential Manager", "Passwords", "密码", "パスワード"};
}

bool UiCaptureConfig::shouldCaptureApplication(std::string_view app) const {
    if (!enabled) return false;
    for (const std::string& excluded : excludedApps)
        if (Text::localizedContainsIgnoringCase(app, excluded)) return false;
    return true;
}

bool UiCaptureConfig::shouldCapture(std::string_view app, std::string_view window, bool ignoreIncognito) const {
    if (!shouldCaptureApplication(app)) return false;
    const std::string loweredApp = Text::lowercased(app);
    const std::string loweredWindow = Text::lowercased(window);
    for (const std::string& entry : ignoredWindows)
        if (auto pattern = WindowPattern::parse(entry); pattern && pattern->matches(loweredApp, loweredWindow))
            return false;
    if (!WindowPattern::includes(WindowPattern::parseAll(includedWindows), loweredApp, loweredWindow)) return false;
    for (const std::string& expression : excludedWindowPatternStrings)
        if (TitleExpressions::shared().found(expression, window)) return false;
    if (!ignoreIncognito) return true;
    return !Incognito::isPrivate(window);
}

nlohmann::json UiCaptureConfig::toJson() const {
    nlohmann::json json = Json::object();
    Json::set(json, "enabled", enabled);
    Json::set(json, "captureAppSwitch", captureAppSwitch);
    Json::set(json, "captureWindowFocus", captureWindowFocus);
    Json::set(json, "captureTree", captureTree);
    Json::set(json, "treeDebounceMS", treeDebounceMS);
    Json::set(json, "treeMaxElements", treeMaxElements);
    Json::set(json, "treeCaptureIntervalMS", treeCaptureIntervalMS);
    Json::set(json, "maxBufferSize", maxBufferSize);
    Json::set(json, "skipPasswordFields", skipPasswordFields);
    Json::set(json, "applyPIIRemoval", applyPIIRemoval);
    Json::set(json, "skipSecureInput", skipSecureInput);
    Json::set(json, "excludedApps", excludedApps);
    Json::set(json, "excludedWindowPatternStrings", excludedWindowPatternStrings);
    Json::set(json, "ignoredWindows", ignoredWindows);
    Json::set(json, "includedWindows", includedWindows);
    Json::set(json, "retentionDays", retentionDays);
    Json::set(json, "enableTreeWalker", enableTreeWalker);
    Json::set(json, "treeWalkInterval", treeWalkInterval);
    Json::set(json, "extractionThreadPriority", extractionThreadPriority);
    return json;
}

UiCaptureConfig UiCaptureConfig::fromJson(const nlohmann::json& json) {
    UiCaptureConfig config;
    config.enabled = Json::required<bool>(json, "enabled");
    config.captureAppSwitch = Json::required<bool>(json, "captureAppSwitch");
    config.captureWindowFocus = Json::required<bool>(json, "captureWindowFocus");
    config.captureTree = Json::required<bool>(json, "captureTree");
    config.treeDebounceMS = Json::required<std::uint64_t>(json, "treeDebounceMS");
    config.treeMaxElements = Json::required<std::int64_t>(json, "treeMaxElements");
    config.treeCaptureIntervalMS = Json::required<std::uint64_t>(json, "treeCaptureIntervalMS");
    config.maxBufferSize = Json::required<std::int64_t>(json, "maxBufferSize");
    config.skipPasswordFields = Json::required<bool>(json, "skipPasswordFields");
    config.applyPIIRemoval = Json::required<bool>(json, "applyPIIRemoval");
    config.skipSecureInput = Json::required<bool>(json, "skipSecureInput");
    config.excludedApps = Json::required<std::vector<std::string>>(json, "excludedApps");
    config.excludedWindowPatternStrings = Json::required<std::vector<std::string>>(json, "excludedWindowPatternStrings");
    config.ignoredWindows = Json::required<std::vector<std::string>>(json, "ignoredWindows");
    config.includedWindows = Json::required<std::vector<std::string>>(json, "includedWindows");
    config.retentionDays = Json::required<std::uint32_t>(json, "retentionDays");
    config.enableTreeWalker = Json::required<bool>(json, "enableTreeWalker");
    config.treeWalkInterval = Json::required<double>(json, "treeWalkInterval");
    config.extractionThreadPriority = Json::required<ExtractionThreadPriority>(json, "extractionThreadPriority");
    return config;
}

}  // namespace ruvuzavoreduvoz
