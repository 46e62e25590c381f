#pragma once

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace FocusWidgets {

// What the four chart widgets show of one calendar day's focus analysis: a small, self-contained
// value that travels in the widget snapshot file and that the widgets check before they trust it.
struct ChartSnapshot {
    // One row of the allocation chart.
    struct Allocation {
        // The activity's title; empty for application-only rows and for the row of the rest.
        std::string title{};
        // The site or source name, or the application's name; empty for the row of the rest.
        std::string source{};
        // The activity is identified by its application alone.
        bool appOnly = false;
        double foregroundSeconds = 0;
        // Of those, seconds of deep work.
        double deepWorkSeconds = 0;
        // 0 for an activity's row; for the row of the rest, how many activities it sums.
        std::int64_t others = 0;

        // The text that names the row, in the current language: "%@ other activities" for the row
        // of the rest, "Using %@" for an application-only row, else the title as it is.
        std::string label() const;

        // Texts by canonical equivalence.
        bool operator==(const Allocation& other) const;

        // {"title", "source", "appOnly", "foregroundSeconds", "deepWorkSeconds", "others"} in this
        // order; all required when reading.
        nlohmann::ordered_json toJson() const;
        static Allocation fromJson(const nlohmann::json& json);
    };

    // At most this many rows: five activities and the row of the rest.
    static constexpr std::size_t maximumRows = 6;

    // The day: its first instant and the first instant of the next day.
    Domain::TimeRange day{};
    // The instant the analysis was computed for.
    Platform::Instant asOf{};
    // The zone of the calendar the day was computed in.
    std::string timeZoneIdentifier{};
    Domain::FocusAnalysis::Timeline timeline{};
    std::vector<Allocation> allocation{};
    // Activities with foreground time that day, all of them, not only the rows.
    std::int64_t activityCount = 0;
    Domain::FocusAnalysis::Visits visits{};
    Domain::FocusAnalysis::Reasons reasons{};

    // The charts of an analysis: its day, instant, timeline, visits and reasons as they are; the
    // first five activities with foreground time as rows, and one row summing the rest when there
    // are more.
    static ChartSnapshot from(const Domain::FocusAnalysis::Result& result, const Platform::Calendar& calendar);

    // The calendar day that contains `instant`: from its start to the start of the next calendar
    // day, so days of 23 and 25 hours come out as they are, and a day whose midnight the zone skips
    // ends where the next one starts.
    static Domain::TimeRange dayContaining(Platform::Instant instant, const Platform::Calendar& calendar);

    // The charts of the day of `at` without any data.
    static ChartSnapshot empty(Platform::Instant at, const Platform::Calendar& calendar);

    // Whether these are the charts of the day of `at` in the zone of `calendar`: same zone identifier
    // and same day (both ends).
    bool isCurrent(Platform::Instant at, const Platform::Calendar& calendar) const;

    // The four hours of the day the timeline widget draws: ending on a whole hour of the day at least
    // half an hour after the latest foreground or playback end (or `asOf`), at least four hours into
    // the day and not past its end.
    Domain::TimeRange recentWindow() const;

    // The checks the widgets make before they trust charts from the file: four visit bins and three
    // or four cause counts, none negative; a day of positive length that holds `asOf`; no negative
    // count; at most six rows, their seconds finite and not negative, deep work within foreground.
    bool isValid() const;

    // Equality of everything but `asOf`.
    bool hasSameContent(const ChartSnapshot& other) const;

    bool operator==(const ChartSnapshot&) const = default;

    // {"day", "asOf", "timeZoneIdentifier", "timeline", "allocation", "activityCount", "visits",
    // "reasons"} in this order; all required when reading, except "judging" inside "reasons".
    nlohmann::ordered_json toJson() const;
    static ChartSnapshot fromJson(const nlohmann::json& json);
};

}  // namespace FocusWidgets
