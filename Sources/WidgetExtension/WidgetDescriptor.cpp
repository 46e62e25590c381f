#include "WidgetExtension/WidgetDescriptor.hpp"

#include "Localization/Localized.hpp"

#include <algorithm>

namespace WidgetExtension {

using FocusWidgets::FocusWidgetKind;

std::string_view familyName(WidgetFamily family) {
    return family == WidgetFamily::systemMedium ? "medium" : "large";
}

std::optional<WidgetFamily> familyNamed(std::string_view name) {
    if (name == "medium") return WidgetFamily::systemMedium;
    if (name == "large") return WidgetFamily::systemLarge;
    return std::nullopt;
}

QSizeF familySize(WidgetFamily family) {
    return family == WidgetFamily::systemMedium ? QSizeF(344, 160) : QSizeF(344, 368);
}

bool WidgetDescriptor::supports(WidgetFamily family) const {
    return std::find(families.begin(), families.end(), family) != families.end();
}

Paint WidgetDescriptor::background() const {
    return chart ? Paint::of(ColorRole::background) : Paint::fixed(Qt::black);
}

WidgetDescriptor glassConfiguration() {
    return WidgetDescriptor{
        .kind = std::string(glassWidgetKind),
        .families = {WidgetFamily::systemMedium},
        .displayName = Localization::localized("专注"),
        .description = Localization::localized("普通活动增加干扰，深度专注逐渐恢复色彩。"),
        .chart = std::nullopt,
    };
}

WidgetDescriptor configuration(FocusWidgetKind kind) {
    WidgetDescriptor descriptor{
        .kind = kind.widgetKind(),
        .families = {},
        .displayName = kind.title(),
        .description = kind.explanation(),
        .chart = kind,
    };
    if (kind.supportsMedium()) descriptor.families.push_back(WidgetFamily::systemMedium);
    descriptor.families.push_back(WidgetFamily::systemLarge);
    return descriptor;
}

std::vector<WidgetDescriptor> widgetDescriptors() {
    std::vector<WidgetDescriptor> descriptors{glassConfiguration()};
    for (FocusWidgetKind kind : FocusWidgetKind::allCases()) descriptors.push_back(configuration(kind));
    return descriptors;
}

std::optional<WidgetDescriptor> widgetDescriptor(std::string_view kind) {
    for (WidgetDescriptor& descriptor : widgetDescriptors())
        if (descriptor.kind == kind) return std::move(descriptor);
    return std::nullopt;
}

}  // namespace WidgetExtension
