#pragma once

// Builders shared by the timeline pages' tests: tasks, spans and sightings, and the interface
// language held for one test.

#include "Domain/Activity.hpp"
#include "Localization/Localization.hpp"
#include "MacHost/Timeline/LinkOpener.hpp"
#include "Platform/Foundation/Url.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost::Testing {

// A desktop that answers what the test sets and records the links it was handed; every scheme has
// a handler.
struct ScriptedDesktop {
    bool answer = false;
    std::vector<std::string> handedOver;

    std::shared_ptr<const LinkOpener> opener() {
        return std::make_shared<const LinkOpener>(
            [this](const Platform::Url& url) {
                handedOver.push_back(url.absoluteString());
                return answer;
            },
            [](std::string_view) { return true; });
    }
};

// Holds the interface language for the life of the value and puts back the previous choice.
class LanguageScope {
public:
    explicit LanguageScope(Localization::Language language) : previous_(Localization::preference()) {
        Localization::setPreference(language);
    }
    ~LanguageScope() { Localization::setPreference(previous_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    std::optional<Localization::Language> previous_;
};

inline Domain::Activity::Task task(std::string id, Domain::Activity::IdentitySource source =
                                                       Domain::Activity::IdentitySource::window) {
    Domain::Activity::Task task;
    task.id = id;
    task.appID = "org.example.app";
    task.appName = "App";
    task.identity = id;
    task.source = source;
    task.title = "Title " + id;
    return task;
}

inline Domain::Activity::Span span(std::string taskID, double start, double end) {
    Domain::Activity::Span span;
    span.id = taskID + "@" + std::to_string(start);
    span.taskID = std::move(taskID);
    span.range = Domain::TimeRange(Platform::Instant(start), Platform::Instant(end));
    return span;
}

inline Domain::Activity::Sighting sighting(std::string taskID, double at) {
    return Domain::Activity::Sighting{.taskID = std::move(taskID), .at = Platform::Instant(at)};
}

}  // namespace MacHost::Testing
