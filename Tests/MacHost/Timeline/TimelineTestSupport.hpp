#pragma once

// Builders shared by the timeline pages' tests: tasks, spans and sightings, and the interface
// language held for one test.

#include "Domain/Activity.hpp"
#include "Localization/Localization.hpp"
#include "MacHost/Timeline/ActivityIndex.hpp"
#include "MacHost/Timeline/LinkOpener.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Localization/PreferenceScope.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// One task of an index: its spans in seconds from an origin and, when given, its reopen link.
struct IndexEntry {
    Domain::Activity::Task task;
    std::vector<std::pair<double, double>> spans;
    std::optional<std::string> link{};
};

// A task of application "org.example.<app>" seen from `start` for `length` seconds.
inline IndexEntry indexEntry(std::string id, std::string title, std::string app, double start, double length = 600) {
    Domain::Activity::Task made = task(std::move(id));
    made.title = std::move(title);
    made.appName = std::move(app);
    made.appID = "org.example." + made.appName;
    return IndexEntry{.task = std::move(made), .spans = {{start, start + length}}};
}

// A task of the editor tagged with the coding project `project`.
inline IndexEntry projectEntry(std::string id, std::string title, std::string project, double start) {
    IndexEntry entry = indexEntry(std::move(id), std::move(title), "Editor", start);
    entry.task.identity = "coding-project:" + project;
    return entry;
}

inline IndexEntry linkedEntry(IndexEntry entry, std::string link) {
    entry.link = std::move(link);
    return entry;
}

// The index of `entries` over `range`, their spans counted from `origin`.
inline ActivityIndex indexOf(const std::vector<IndexEntry>& entries, double origin, const Domain::TimeRange& range,
                             const Platform::Calendar& calendar) {
    TodayActivity::Source source{.at = range.end};
    for (const IndexEntry& entry : entries) {
        source.tasks.push_back(entry.task);
        for (const auto& [start, end] : entry.spans)
            source.spans.push_back(span(entry.task.id, origin + start, origin + end));
        if (entry.link) source.links.emplace(entry.task.id, *Platform::Url::parse(*entry.link));
    }
    return ActivityIndex(source, range, calendar);
}

}  // namespace MacHost::Testing
