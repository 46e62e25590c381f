#include "MacHost/FocusReview/ActivityStrip.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"

#include <cmath>
#include <limits>

namespace MacHost::ActivityStrip {

namespace {

using Outcome = Diagnosis::Outcome;

// A count as written, without grouping: "3", "0".
std::string whole(double value) {
    if (!std::isfinite(value)) return "0";
    const double rounded = std::round(value);
    if (std::fabs(rounded) >= 9.0e18) return "0";
    return std::to_string(static_cast<long long>(rounded));
}

std::string durationText(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return "—";
    return TodayActivity::duration(seconds);
}

}  // namespace

Value measure(const Domain::FocusAnalysis::Result& result, Metric metric, const Diagnosis* kept) {
    if (metric == Metric::foreground) {
        return {result.timeline.foregroundSeconds(), result.timeline.deepWorkSeconds()};
    }
    std::optional<Diagnosis> made;
    if (kept == nullptr) kept = &made.emplace(result);
    const double attempts = static_cast<double>(kept->attempts.size());
    return {attempts - kept->count(Outcome::shallow), static_cast<double>(kept->count(Outcome::deepWork))};
}

std::map<Platform::Instant, Value> values(const ActivityLogModel& log, Metric metric) {
    std::map<Platform::Instant, Value> found;
    for (const Domain::TimeRange& day : log.days()) {
        const auto result = log.results->find(day.start);
        if (result == log.results->end()) continue;
        const auto diagnosis = log.diagnoses->find(day.start);
        found.emplace(day.start, measure(result->second, metric,
                                         diagnosis == log.diagnoses->end() ? nullptr : &diagnosis->second));
    }
    return found;
}

double scaleFloor(Metric metric) { return metric == Metric::foreground ? 3600 : 3; }

double scale(const std::map<Platform::Instant, Value>& values, Metric metric) {
    double largest = 0;
    for (const auto& [start, value] : values) {
        if (value.total > largest) largest = value.total;
    }
    const double floor = scaleFloor(metric);
    return largest > floor ? largest : floor;
}

double barHeight(double x, double maximum) {
    // Written so that NaN on either side gives 0.
    if (!(x > 0) || !(maximum > 0)) return 0;
    const double share = x / maximum;
    if (share >= 1) return barTrack;
    const double height = share * barTrack;
    return height > barFloor ? height : barFloor;
}

std::string weekday(Platform::Instant dayStart, const Platform::Calendar& calendar) {
    return Localization::date(dayStart, Localization::DateTemplate{"EEE"}, calendar.timeZoneIdentifier());
}

std::string dayNumber(Platform::Instant dayStart, const Platform::Calendar& calendar) {
    return Localization::date(dayStart, Localization::DateTemplate{"d"}, calendar.timeZoneIdentifier());
}

std::string counts(const std::optional<Value>& value) {
    if (!value) return "—";
    return whole(value->part) + "/" + whole(value->total);
}

std::string spoken(const Value& value, Metric metric) {
    if (metric == Metric::attempts) {
        return Localization::localized("深度任务") + " " + whole(value.total) + ", " + Localization::localized("满 30 分") +
               " " + whole(value.part);
    }
    return Localization::localized("前台") + " " + durationText(value.total) + ", " +
           Localization::localized("Deep Work") + " " + durationText(value.part);
}

std::string title(const Domain::TimeRange& day, Platform::Instant now, const Platform::Calendar& calendar) {
    const Platform::Instant today = calendar.startOfDay(now);
    const std::string_view fields = calendar.isSameYear(day.start, today) ? "MMMEd" : "yMMMEd";
    const std::string date =
        Localization::date(day.start, Localization::DateTemplate{fields}, calendar.timeZoneIdentifier());
    const int offset = calendar.wholeDays(today, day.start).value_or(0);
    if (offset == 0) return Localization::localized("今天 · %@", date);
    if (offset == -1) return Localization::localized("昨天 · %@", date);
    return date;
}

std::string title(const Domain::TimeRange& day, const ActivityLogModel& log) {
    return title(day, log.now(), log.calendar());
}

}  // namespace MacHost::ActivityStrip
