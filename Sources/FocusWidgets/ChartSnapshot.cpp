#include "FocusWidgets/ChartSnapshot.hpp"

#include "Localization/Localized.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace FocusWidgets {

using Domain::FocusAnalysis;
using Domain::TimeRange;
using Platform::Instant;
namespace Json = Platform::Json;

std::string ChartSnapshot::Allocation::label() const {
    if (others >= 1) return Localization::localized("其他 %@ 个活动", std::to_string(others));
    if (appOnly) return Localization::localized("使用 %@", source);
    return title;
}

bool ChartSnapshot::Allocation::operator==(const Allocation& other) const {
    return Platform::Text::canonicallyEqual(title, other.title) &&
           Platform::Text::canonicallyEqual(source, other.source) && appOnly == other.appOnly &&
           foregroundSeconds == other.foregroundSeconds && deepWorkSeconds == other.deepWorkSeconds &&
           others == other.others;
}

nlohmann::ordered_json ChartSnapshot::Allocation::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    Json::set(json, "title", title);
    Json::set(json, "source", source);
    Json::set(json, "appOnly", appOnly);
    Json::set(json, "foregroundSeconds", foregroundSeconds);
    Json::set(json, "deepWorkSeconds", deepWorkSeconds);
    Json::set(json, "others", others);
    return json;
}

ChartSnapshot::Allocation ChartSnapshot::Allocation::fromJson(const nlohmann::json& json) {
    return Allocation{
        .title = Json::required<std::string>(json, "title"),
        .source = Json::required<std::string>(json, "source"),
        .appOnly = Json::required<bool>(json, "appOnly"),
        .foregroundSeconds = Json::required<double>(json, "foregroundSeconds"),
        .deepWorkSeconds = Json::required<double>(json, "deepWorkSeconds"),
        .others = Json::required<std::int64_t>(json, "others"),
    };
}

ChartSnapshot ChartSnapshot::from(const FocusAnalysis::Result& result, const Platform::Calendar& calendar) {
    ChartSnapshot charts;
    charts.day = result.day;
    charts.asOf = result.asOf;
    charts.timeZoneIdentifier = calendar.timeZoneIdentifier();
    charts.timeline = result.timeline;
    charts.visits = result.visits;
    charts.reasons = result.reasons;

    std::vector<const FocusAnalysis::Allocation*> active;
    for (const FocusAnalysis::Allocation& entry : result.allocation)
        if (entry.foregroundSeconds > 0) active.push_back(&entry);
    charts.activityCount = static_cast<std::int64_t>(active.size());

    constexpr std::size_t shown = maximumRows - 1;
    for (std::size_t i = 0; i < active.size() && i < shown; ++i) {
        const Domain::Activity::Task& task = active[i]->task;
        Allocation row;
        if (task.source == Domain::Activity::IdentitySource::app) {
            row.source = task.appName;
            row.appOnly = true;
        } else {
            row.title = task.title;
            row.source = task.sourceName.value_or(task.appName);
        }
        row.foregroundSeconds = active[i]->foregroundSeconds;
        row.deepWorkSeconds = active[i]->deepWorkSeconds;
        charts.allocation.push_back(std::move(row));
    }
    if (active.size() > shown) {
        Allocation rest;
        for (std::size_t i = shown; i < active.size(); ++i) {
            rest.foregroundSeconds += active[i]->foregroundSeconds;
            rest.deepWorkSeconds += active[i]->deepWorkSeconds;
        }
        rest.others = static_cast<std::int64_t>(active.size() - shown);
        charts.allocation.push_back(std::move(rest));
    }
    return charts;
}

TimeRange ChartSnapshot::dayContaining(Instant instant, const Platform::Calendar& calendar) {
    const Instant start = calendar.startOfDay(instant);
    return TimeRange(start, calendar.startOfNextDay(start));
}

ChartSnapshot ChartSnapshot::empty(Instant at, const Platform::Calendar& calendar) {
    FocusAnalysis::Source source;
    source.day = dayContaining(at, calendar);
    source.asOf = at;
    source.version = FocusAnalysis::Version{.store = Platform::Uuid::v4(), .revision = 0};
    return from(FocusAnalysis::project(source, std::nullopt, false), calendar);
}

bool ChartSnapshot::isCurrent(Instant at, const Platform::Calendar& calendar) const {
    return timeZoneIdentifier == calendar.timeZoneIdentifier() && day == dayContaining(at, calendar);
}

TimeRange ChartSnapshot::recentWindow() const {
    std::optional<Instant> latest;
    for (const auto* ranges : {&timeline.foreground, &timeline.playback})
        for (const TimeRange& range : *ranges)
            if (!latest || range.end > *latest) latest = range.end;
    const double seconds = latest.value_or(asOf) + 1800 - day.start;
    const double hours = std::max(std::ceil(seconds / 3600), 4.0);
    const Instant end = std::min(day.start + hours * 3600, day.end);
    const Instant start = std::max(end - 14400, day.start);
    return TimeRange(start, end);
}

bool ChartSnapshot::isValid() const {
    auto notNegative = [](std::int64_t count) { return count >= 0; };
    if (visits.bins.size() != 4 || !std::all_of(visits.bins.begin(), visits.bins.end(), notNegative)) return false;
    if (reasons.causes.size() < 3 || reasons.causes.size() > FocusAnalysis::allCauses.size() ||
        !std::all_of(reasons.causes.begin(), reasons.causes.end(), notNegative))
        return false;
    if (!(day.end > day.start)) return false;
    if (asOf < day.start || asOf > day.end) return false;
    for (std::int64_t count : {reasons.deepWork, reasons.pending, reasons.judging, reasons.unentered, reasons.unconfirmed})
        if (count < 0) return false;
    if (activityCount < 0) return false;
    if (allocation.size() > maximumRows) return false;
    for (const Allocation& row : allocation) {
        // Negative zero passes as zero; NaN and infinities fail.
        if (!std::isfinite(row.foregroundSeconds) || !std::isfinite(row.deepWorkSeconds)) return false;
        if (row.foregroundSeconds < 0 || row.deepWorkSeconds < 0) return false;
        if (row.deepWorkSeconds > row.foregroundSeconds) return false;
    }
    return true;
}

bool ChartSnapshot::hasSameContent(const ChartSnapshot& other) const {
    return day == other.day && timeZoneIdentifier == other.timeZoneIdentifier && timeline == other.timeline &&
           allocation == other.allocation && activityCount == other.activityCount && visits == other.visits &&
           reasons == other.reasons;
}

nlohmann::ordered_json ChartSnapshot::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    Json::set(json, "day", day);
    Json::set(json, "asOf", asOf);
    Json::set(json, "timeZoneIdentifier", timeZoneIdentifier);
    Json::set(json, "timeline", timeline);
    Json::set(json, "allocation", allocation);
    Json::set(json, "activityCount", activityCount);
    Json::set(json, "visits", visits);
    Json::set(json, "reasons", reasons);
    return json;
}

ChartSnapshot ChartSnapshot::fromJson(const nlohmann::json& json) {
    return ChartSnapshot{
        .day = Json::required<TimeRange>(json, "day"),
        .asOf = Json::required<Instant>(json, "asOf"),
        .timeZoneIdentifier = Json::required<std::string>(json, "timeZoneIdentifier"),
        .timeline = Json::required<FocusAnalysis::Timeline>(json, "timeline"),
        .allocation = Json::required<std::vector<Allocation>>(json, "allocation"),
        .activityCount = Json::required<std::int64_t>(json, "activityCount"),
        .visits = Json::required<FocusAnalysis::Visits>(json, "visits"),
        .reasons = Json::required<FocusAnalysis::Reasons>(json, "reasons"),
    };
}

}  // namespace FocusWidgets
