#pragma once

// The five widgets of the bundle: the glass widget and the four chart widgets, each with its kind,
// its families, its name and description in the current interface language, and its background.

#include "FocusWidgets/FocusWidgetKind.hpp"
#include "WidgetExtension/WidgetScene.hpp"

#include <QSizeF>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WidgetExtension {

enum class WidgetFamily { systemMedium, systemLarge };

// "medium" or "large".
std::string_view familyName(WidgetFamily family);
// The family of "medium" or "large"; none for any other text.
std::optional<WidgetFamily> familyNamed(std::string_view name);
// The widget's size in logical pixels: 344 x 160 (medium) or 344 x 368 (large).
QSizeF familySize(WidgetFamily family);

// The glass widget's kind.
inline constexpr std::string_view glassWidgetKind = "app.tolvi.glass";

struct WidgetDescriptor {
    // "app.tolvi.glass", or "app.tolvi." and the chart kind's id.
    std::string kind;
    std::vector<WidgetFamily> families;
    std::string displayName;
    std::string description;
    // The chart the widget draws; none for the glass widget.
    std::optional<FocusWidgets::FocusWidgetKind> chart;

    bool supports(WidgetFamily family) const;
    // The container background: black behind the glass, the palette's background behind a chart.
    Paint background() const;
};

// The glass widget: medium only, named "专注".
WidgetDescriptor glassConfiguration();
// A chart widget: its kind's title and explanation, large always and medium when the kind allows.
WidgetDescriptor configuration(FocusWidgets::FocusWidgetKind kind);

// The five widgets in bundle order (glass, timeline, allocation, visits, reasons), their texts in
// the current interface language.
std::vector<WidgetDescriptor> widgetDescriptors();

// The widget of `kind` ("app.tolvi.glass", "app.tolvi.timeline", ...); none for any other text.
std::optional<WidgetDescriptor> widgetDescriptor(std::string_view kind);

}  // namespace WidgetExtension
