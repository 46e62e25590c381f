#pragma once

// The chart widgets: a header (title, date or notice, one summary figure) above the chart of the
// kind: the day's timeline, the lengths of continuous visits, the allocation of foreground time to
// activities, or the reasons why deep-work attempts were not entered. Every part is computed from
// the snapshot each time it is asked for, as a scene in the frame the caller gives it.

#include "FocusWidgets/ChartSnapshot.hpp"
#include "FocusWidgets/FocusWidgetKind.hpp"
#include "WidgetExtension/Layout.hpp"
#include "WidgetExtension/WidgetScene.hpp"

#include <optional>
#include <string>

namespace WidgetExtension {

class FocusWidgetView {
public:
    FocusWidgetView(FocusWidgets::FocusWidgetKind kind, FocusWidgets::ChartSnapshot charts, bool large,
                    std::optional<std::string> notice = std::nullopt,
                    const TextMeasure& measure = systemTextMeasure())
        : kind_(kind), charts_(std::move(charts)), large_(large), notice_(std::move(notice)), measure_(&measure) {}

    // The chart's time zone: the snapshot's when ICU knows it, else the process's current one.
    std::string timeZone() const;
    // `instant` as "HH:mm" in the chart's zone.
    std::string clock(Platform::Instant instant) const;
    // asOf's day ("MMMd") and "截至 <clock>", localised, joined with " · ".
    std::string date() const;

    struct Summary {
        std::string label;
        std::string value;
    };
    Summary summary() const;

    // The whole widget at `size`: padding 16, the header, then the chart of the kind.
    WidgetScene body(QSizeF size) const;

    // Each part drawn in `frame`.
    WidgetScene header(QRectF frame) const;
    WidgetScene timeline(QRectF frame) const;
    WidgetScene track(const Domain::TimeRange& range, bool overview, QRectF frame) const;
    WidgetScene visits(QRectF frame) const;
    // The columns of the visits chart in the frame of their geometry reader.
    WidgetScene visitColumns(QRectF frame) const;
    WidgetScene allocation(QRectF frame) const;
    WidgetScene reasons(QRectF frame) const;
    // A colour swatch and `title`, its leading edge at `origin`; returns its width.
    double legend(WidgetScene& scene, QPointF origin, Paint colour, const std::string& title) const;
    WidgetScene empty(QRectF frame) const;

    // The height the header takes.
    double headerHeight() const;

private:
    FocusWidgets::FocusWidgetKind kind_;
    FocusWidgets::ChartSnapshot charts_;
    bool large_;
    std::optional<std::string> notice_;
    const TextMeasure* measure_;
};

}  // namespace WidgetExtension
