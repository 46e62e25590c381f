#pragma once

#include "Domain/Activity.hpp"
#include "Domain/Focus/DeepWork.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace FocusWidgets {

// The state of the glass widget: how clouded the day's switches into ordinary activity have left
// the glass, and how far deep work has cleared it.
//
// A switch is the first instant at which an activity span lies outside deep work; each switch of the
// day adds 1 to the debt. Deep work repays the debt at the rate of switches per minute of ordinary
// activity over the seven days before the day (smoothed, and kept within 0.25 to 2), and the debt
// never exceeds the capacity, 45 minutes of repayment at that rate.
struct Artwork {
    // The first instant of the calendar day that contains `updatedAt`.
    Platform::Instant day{};
    // The moment the artwork describes.
    Platform::Instant updatedAt{};
    // Interference at `updatedAt`: 0 to `capacity`; a result below 0.0001 is 0.
    double debt = 0;
    // The debt right after the day's latest switch, never less than `debt`; 0 without a switch.
    double peak = 0;
    // 45 x the rate: 11.25 to 90.
    double capacity = 0;
    // `updatedAt` + 900 s when deep work was running at `updatedAt`.
    std::optional<Platform::Instant> focusExpiration{};

    // The artwork at `at` from the activity spans and the deep work of the days before it. Of spans
    // with the same id only the last in the list counts; only ids and ranges are read, and only the
    // ranges of `works`. Never fails.
    static Artwork fromSpans(const std::vector<Domain::Activity::Span>& spans,
                             const std::vector<Domain::DeepWork>& works, Platform::Instant at,
                             const Platform::Calendar& calendar, bool running);

    // The same from activity intervals, each taken as its span, in list order.
    static Artwork fromActivities(const std::vector<Domain::Activity::Interval>& activities,
                                  const std::vector<Domain::DeepWork>& works, Platform::Instant at,
                                  const Platform::Calendar& calendar, bool running);

    // debt / capacity, at most 1; 0 when that is not a number or negative (a decoded artwork is not
    // checked).
    double intensity() const;

    // The short verdict for the glass at `at`, as a source-language text to localise; none on
    // another day than the artwork's or without debt.
    std::optional<std::string_view> label(Platform::Instant at, const Platform::Calendar& calendar) const;

    // Whether both show the same: `updatedAt` and the value of `focusExpiration` are not compared,
    // only whether there is one.
    bool hasSameContent(const Artwork& other) const;

    bool operator==(const Artwork&) const = default;

    // {"day", "updatedAt", "debt", "peak", "capacity", "focusExpiration"?}, keys in this order. Fails
    // with Platform::EncodingError for a number that is not finite. Reading accepts the keys in any
    // order, needs the first five and checks no ranges.
    nlohmann::ordered_json toJson() const;
    static Artwork fromJson(const nlohmann::json& json);
};

}  // namespace FocusWidgets
