#pragma once

// Synthetic reads of the activity listing for the activity page's benchmarks: many tasks of every
// kind over a span of days that crosses a change of UTC offset in Berlin.

#include "MacHost/PageKit/TodayActivity.hpp"

#include <cstdint>
#include <string>

namespace MacHost::Testing {

// Local midnight in Berlin, 2026-03-31; reads end here, so ninety days cross a change of UTC offset.
inline const Platform::Instant readAt(796600800.0 + 86400);

struct Shape {
    int days;
    int spans;
    int tasks;
    int projects;
};

// A read of `shape.days` days: tasks of every kind (coding projects in mixed spellings, web pages,
// documents, chats, some with Chinese titles), spans one after another through the range on tasks
// picked by a fixed generator, and one sighting for every tenth task.
inline TodayActivity::Source readOf(const Shape& shape) {
    using Domain::Activity::IdentitySource;
    using Domain::Activity::ObservedText;
    using Platform::Instant;
    constexpr double day = 86400;
    const double length = shape.days * day;
    const Instant start = readAt - length;
    TodayActivity::Source source;
    source.at = readAt;
    for (int i = 0; i < shape.tasks; ++i) {
        Domain::Activity::Task task;
        task.id = "com.example.app\x1f" "task " + std::to_string(i);
        task.appID = "com.example.app" + std::to_string(i % 17);
        task.appName = "App " + std::to_string(i % 17);
        task.identity = "window " + std::to_string(i);
        task.source = IdentitySource::window;
        const std::string project = "project-" + std::to_string(i / 6 % (shape.projects > 0 ? shape.projects : 1));
        switch (i % 6) {
        case 0:
            if (shape.projects > 0) {
                task.identity = "coding-project:" + (i % 4 == 0 ? std::string("Project-") + project.substr(8) : project);
            }
            task.title = "main.cpp — " + project;
            task.appID = "com.microsoft.VSCode";
            break;
        case 1: {
            task.title = "Review of " + project + " pull request " + std::to_string(i);
            task.source = IdentitySource::domain;
            task.appID = "com.google.Chrome";
            task.appName = "Chrome";
            Domain::Activity::Object object;
            object.address = ObservedText{
                .value = "https://site" + std::to_string(i % 97) + ".example.com/" + project + "/pull/" + std::to_string(i) +
                         "?tab=files",
                .frameID = i,
                .at = start};
            task.object = object;
            break;
        }
        case 2:
            task.title = "会议记录 " + std::to_string(i) + " 关于" + project;
            task.source = IdentitySource::document;
            task.identity = "/home/user/文档/notes-" + std::to_string(i) + ".md";
            break;
        case 3:
            task.title = "Chat with the team about release " + std::to_string(i);
            task.source = IdentitySource::semantic;
            task.sourceName = "Team chat";
            break;
        case 4:
            task.title = "Café notes " + std::to_string(i);
            break;
        default:
            task.title = "A window of some length, number " + std::to_string(i);
            break;
        }
        source.tasks.push_back(task);
    }
    std::uint64_t state = 42;
    double at = 0;
    for (int i = 0; i < shape.spans; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t task = (state >> 33) % static_cast<std::uint64_t>(shape.tasks);
        const double span = 5 + static_cast<double>((state >> 20) % 40);
        Domain::Activity::Span made;
        made.id = "span " + std::to_string(i);
        made.taskID = source.tasks[task].id;
        made.range = Domain::TimeRange(start + at, start + at + span);
        source.spans.push_back(made);
        at += length / shape.spans;
    }
    for (int i = 0; i < shape.tasks; i += 10) {
        source.sightings.push_back({.taskID = source.tasks[static_cast<std::size_t>(i)].id,
                                    .at = start + length * i / shape.tasks});
    }
    return source;
}

}  // namespace MacHost::Testing
