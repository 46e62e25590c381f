#pragma once

// The geometry and texts of an attempt timeline: an axis of whole local hours (at least two) that
// covers a day's attempts, its hour ticks and labels, the attempts as short bars stacked into three
// lanes, the labels of the marked attempts, and the "now" marker of a day in progress. A plain value
// of the timeline's fields and a width; the AttemptTimeline widget only draws it.

#include "Domain/Activity.hpp"
#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "MacHost/FocusReview/AttemptGlyph.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace MacHost {

class AttemptTimelineModel {
public:
    using Attempt = Domain::FocusAnalysis::Attempt;
    using Outcome = Attempt::Outcome;
    // The task the user went to when an attempt ended, if known.
    using DepartureLookup = std::function<std::optional<Domain::Activity::Task>(const Attempt&)>;

    struct Fields {
        std::vector<Attempt> attempts;  // in any order
        std::set<std::string> marked;   // ids drawn at full strength and labelled
        Platform::Instant now;
        Platform::Calendar calendar;
        DepartureLookup departure;  // may be empty: no departure is known
        bool live = false;          // the day is in progress: the axis ends at `now`, the marker shows
    };

    // The time the axis covers.
    struct Span {
        Platform::Instant start;
        Platform::Instant end;
        bool operator==(const Span&) const = default;
    };

    struct Tick {
        int hour = 0;  // whole hours from the axis start
        Platform::Instant at;
        double x = 0;
        std::string label;  // "HH"
        double labelX = 0;  // left of the rule for the tick on the axis end
        bool operator==(const Tick&) const = default;
    };

    struct Marker {
        double x = 0;
        double labelX = 0;
        bool operator==(const Marker&) const = default;
    };

    struct Label {
        double x = 0;
        double y = 0;
        std::optional<AttemptGlyph> glyph;
        std::string minutes;
        bool operator==(const Label&) const = default;
    };

    struct Bar {
        std::string id;
        Outcome outcome = Outcome::unconfirmed;
        double start = 0;  // s
        double end = 0;    // e
        double right = 0;  // r: the drawn right edge, at least 4 points after s
        int lane = 0;
        double y = 0;  // the top of the bar
        double opacity = 1;
        std::optional<Label> label;  // marked attempts only
        double width() const { return right - start; }
        bool operator==(const Bar&) const = default;
    };

    AttemptTimelineModel(const Fields& fields, double width);

    double width;
    Span span;
    double total = 0;  // seconds
    int hours = 0;
    int step = 1;
    std::vector<Tick> ticks;
    std::optional<Marker> marker;
    std::vector<Bar> bars;  // in the order of the attempts given
    std::map<std::string, int> lanes;
    std::string accessibilityLabel;
    std::string accessibilityValue;

    // The position of `instant` on the axis, 0 to `width`.
    double x(Platform::Instant instant) const;

    static Span spanOf(const Fields& fields);
    // The lane (0, 1 or 2) of each attempt by id, the attempts taken in order of start with a cursor
    // that moves to the lane after each one taken, so that consecutive attempts spread over the lanes.
    static std::map<std::string, int> pack(const std::vector<Attempt>& attempts, const std::set<std::string>& marked,
                                           const std::function<double(Platform::Instant)>& x);
    // The small picture in a marked attempt's label; none for most outcomes.
    static std::optional<AttemptGlyph> glyph(const Attempt& attempt, const DepartureLookup& departure);

    static constexpr int laneCount = 3;
    static constexpr double minimumBar = 4;
    static constexpr double labelRoom = 46;
    static constexpr double gap = 2;
    static constexpr double axisTop = 16;
    static constexpr double ruleHeight = 69;
    static constexpr double markerBottom = 85;
    static constexpr double markerLabelY = 73;
    static constexpr double firstLane = 20;
    static constexpr double laneHeight = 17;
    static constexpr double barHeight = 7;
    static constexpr double minimumHours = 2;
};

}  // namespace MacHost
