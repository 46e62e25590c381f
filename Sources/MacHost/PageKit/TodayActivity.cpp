#include "MacHost/PageKit/TodayActivity.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/PageKit/ActivityLink.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <utility>

namespace MacHost::TodayActivity {

namespace {

using Domain::Activity::IdentitySource;
using Domain::Activity::Task;
using Domain::TimeRange;
using Platform::Instant;
using semantic::SemanticKind;

// The semantic kind of a task: the source's entry, else the kind its object recorded.
std::optional<SemanticKind> semanticKind(const Source& source, const Task& task) {
    if (const auto entry = source.kinds.find(task.id); entry != source.kinds.end()) return entry->second;
    if (!task.object || !task.object->kind || !task.object->kind->value) return std::nullopt;
    return semantic::semanticKindFromRaw(*task.object->kind->value);
}

std::optional<std::string> kindLabel(const Source& source, const Task& task) {
    switch (task.source) {
    case IdentitySource::document:
        return Localization::localized("文件");
    case IdentitySource::semantic:
        break;
    case IdentitySource::window:
    case IdentitySource::domain:
    case IdentitySource::app:
        return std::nullopt;
    }
    const std::optional<SemanticKind> kind = semanticKind(source, task);
    if (!kind) return std::nullopt;
    switch (*kind) {
    case SemanticKind::conversation:
        return Localization::localized("对话");
    case SemanticKind::document:
        return Localization::localized("文档");
    case SemanticKind::task:
        return Localization::localized("任务");
    case SemanticKind::calendarEvent:
        return Localization::localized("日程");
    case SemanticKind::page:
        return Localization::localized("网页");
    case SemanticKind::message:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

Instant Card::latest() const {
    Instant last = Instant::distantPast();
    if (!spans.empty()) last = std::max(last, spans.back().end);
    if (seenAt) last = std::max(last, *seenAt);
    return last;
}

std::vector<Card> cards(const Source& source, const TimeRange& range) {
    // 1. The window: from the range's start to the read's instant clamped into the range.
    const Instant windowEnd = std::min(std::max(source.at, range.start), range.end);
    const TimeRange window(range.start, windowEnd);

    // 2. Tasks by id; the later of two with one id wins.
    std::unordered_map<std::string_view, const Task*> tasks;
    tasks.reserve(source.tasks.size());
    for (const Task& task : source.tasks) tasks[task.id] = &task;

    // 3. Pieces of time inside the window, by task, in source order; 5. the card ids in the order
    // they first appear (the final sort makes that order irrelevant).
    std::unordered_map<std::string_view, std::vector<TimeRange>> pieces;
    std::vector<std::string_view> ids;
    for (const Domain::Activity::Span& span : source.spans) {
        const std::optional<TimeRange> piece = span.range.intersection(window);
        if (!piece) continue;
        auto [entry, added] = pieces.try_emplace(span.taskID);
        if (added) ids.push_back(span.taskID);
        entry->second.push_back(*piece);
    }

    // 4. The latest counting sighting of each task.
    std::unordered_map<std::string_view, Instant> seen;
    for (const Domain::Activity::Sighting& sighting : source.sightings) {
        if (!(range.start <= sighting.at && sighting.at < range.end && sighting.at <= source.at)) continue;
        auto [entry, added] = seen.try_emplace(sighting.taskID, sighting.at);
        if (added) {
            if (!pieces.contains(sighting.taskID)) ids.push_back(sighting.taskID);
        } else if (sighting.at > entry->second) {
            entry->second = sighting.at;
        }
    }

    // 6. One card per id that has a task.
    std::vector<Card> result;
    result.reserve(ids.size());
    for (const std::string_view id : ids) {
        const auto found = tasks.find(id);
        if (found == tasks.end()) continue;
        const Task& task = *found->second;
        Card card;
        card.id = task.id;
        card.kind = kindLabel(source, task);
        card.title = task.source == IdentitySource::app ? Localization::localized("使用 %@", task.appName) : task.title;
        card.app = task.sourceName.value_or(task.appName);
        if (const auto own = pieces.find(id); own != pieces.end()) card.spans = TimeRange::union_(own->second);
        if (const auto link = source.links.find(task.id); link != source.links.end()) {
            card.link = link->second;
        } else {
            card.link = ActivityLink::destination(task);
        }
        if (const auto sighting = seen.find(id); sighting != seen.end()) card.seenAt = sighting->second;
        result.push_back(std::move(card));
    }

    // 7. Most recent first, then by id: a total order.
    std::vector<std::pair<Instant, std::size_t>> order;
    order.reserve(result.size());
    for (std::size_t i = 0; i < result.size(); ++i) order.emplace_back(result[i].latest(), i);
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return result[a.second].id < result[b.second].id;
    });
    std::vector<Card> sorted;
    sorted.reserve(result.size());
    for (const auto& [latest, index] : order) sorted.push_back(std::move(result[index]));
    return sorted;
}

TimeRange day(Instant containing, const Platform::Calendar& calendar) {
    const Instant start = calendar.startOfDay(containing);
    Instant end = start + 86400.0;
    try {
        end = calendar.startOfNextDay(start);
    } catch (const std::exception&) {
        // The calendar cannot reach the next day: a day of 86400 seconds.
    }
    return TimeRange(start, end);
}

std::string duration(double seconds) {
    // 2^63: the first value whose whole seconds no longer fit a signed 64-bit integer.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || seconds < 60 || seconds >= limit) return Localization::localized("不足1分");
    // Whole seconds first, in integers: dividing the double would round large values.
    const std::int64_t minutes = static_cast<std::int64_t>(seconds) / 60;
    if (minutes < 60) return Localization::localized("%@分", std::to_string(minutes));
    return Localization::localized("%1$@小时%2$@分", std::to_string(minutes / 60), std::to_string(minutes % 60));
}

}  // namespace MacHost::TodayActivity
