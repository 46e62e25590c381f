#include "FocusWidgets/FocusWidgetKind.hpp"

#include "Localization/Localized.hpp"

#include <cmath>
#include <cstdint>

namespace FocusWidgets {

namespace {

struct KindText {
    std::string_view rawValue;
    std::string_view title;
    std::string_view explanation;
    bool supportsMedium;
};

constexpr std::array<KindText, 4> kindTexts{{
    {"timeline", "今日时间线", "", true},
    {"allocation", "投入去向", "按活动 · 前台时间", false},
    {"visits", "连续访问长度", "同一活动的连续前台访问，不是 Deep Work 时长", true},
    {"reasons", "未进入原因", "今日评估", false},
}};

}  // namespace

std::optional<FocusWidgetKind> FocusWidgetKind::fromRawValue(std::string_view rawValue) {
    for (FocusWidgetKind kind : allCases())
        if (kind.rawValue() == rawValue) return kind;
    return std::nullopt;
}

const std::array<FocusWidgetKind, 4>& FocusWidgetKind::allCases() {
    static const std::array<FocusWidgetKind, 4> cases{timeline, allocation, visits, reasons};
    return cases;
}

std::string_view FocusWidgetKind::rawValue() const { return kindTexts[value_].rawValue; }

std::string FocusWidgetKind::widgetKind() const { return "app.tolvi." + std::string(rawValue()); }

std::string FocusWidgetKind::title() const { return Localization::localized(kindTexts[value_].title); }

std::string FocusWidgetKind::explanation() const {
    if (value_ == timeline) {
        return Localization::localized("前台") + " · " + Localization::localized("Deep Work") + " · " +
               Localization::localized("播放");
    }
    return Localization::localized(kindTexts[value_].explanation);
}

bool FocusWidgetKind::supportsMedium() const { return kindTexts[value_].supportsMedium; }

namespace ChartFormat {

std::string duration(double seconds) {
    // 2^63: the first value a 64-bit signed count of seconds cannot hold.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || !(seconds > 0) || seconds >= limit) return "—";
    const auto s = static_cast<std::int64_t>(std::round(seconds));
    if (s == 0) return Localization::localized("%@ 秒", "<1");
    if (s < 60) return Localization::localized("%@ 秒", std::to_string(s));
    std::string text = s < 3600
        ? Localization::localized("%@分", std::to_string(s / 60))
        : Localization::localized("%1$@小时%2$@分", std::to_string(s / 3600), std::to_string((s / 60) % 60));
    if (s % 60 != 0) text += " " + Localization::localized("%@ 秒", std::to_string(s % 60));
    return text;
}

}  // namespace ChartFormat

}  // namespace FocusWidgets
