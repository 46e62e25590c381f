#pragma once

// What the week strip and the day heading of the review page show, without the widgets: each
// day's value under the chosen metric, the bar scale and heights, the column texts, the day titles
// and the spoken values of the columns.

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/TimeRange.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <map>
#include <optional>
#include <string>

namespace MacHost {

class ActivityLogModel;

namespace ActivityStrip {

enum class Metric { foreground, attempts };

// foreground: the day's foreground seconds and, as `part`, its deep-work seconds. attempts: the
// attempts not ended as shallow and, as `part`, those that became deep work.
struct Value {
    double total = 0;
    double part = 0;
    bool operator==(const Value&) const = default;
};

// The height of the bars' track in points.
constexpr double barTrack = 30;
// The lowest bar a day with a value above 0 gets.
constexpr double barFloor = 3;

// The value of a kept day; `kept` is the diagnosis kept with it, if any (one is made from `result`
// when needed).
Value measure(const Domain::FocusAnalysis::Result& result, Metric metric, const Diagnosis* kept);

// The values of the shown week's kept days, keyed by day start.
std::map<Platform::Instant, Value> values(const ActivityLogModel& log, Metric metric);

// The lowest scale: one hour of foreground, or three attempts.
double scaleFloor(Metric metric);
// The larger of the floor and the largest total.
double scale(const std::map<Platform::Instant, Value>& values, Metric metric);
// 0 when `x` or `maximum` is not above 0; the full track from `maximum` on; otherwise in
// proportion, at least barFloor.
double barHeight(double x, double maximum);

// The column texts in the zone of `calendar`: the weekday ("EEE") and day of month ("d") of the
// day's start.
std::string weekday(Platform::Instant dayStart, const Platform::Calendar& calendar);
std::string dayNumber(Platform::Instant dayStart, const Platform::Calendar& calendar);
// "part/total" as whole numbers, or "—" for a day without a kept analysis.
std::string counts(const std::optional<Value>& value);

// The accessibility value of a column with a value.
std::string spoken(const Value& value, Metric metric);

// The title of `day` seen at `now`: "今天 · <date>", "昨天 · <date>" or the date alone; the date
// carries the year when the day is in another year than today.
std::string title(const Domain::TimeRange& day, Platform::Instant now, const Platform::Calendar& calendar);
std::string title(const Domain::TimeRange& day, const ActivityLogModel& log);

}  // namespace ActivityStrip
}  // namespace MacHost
