#pragma once

// The chart widgets: their kinds with identifiers, titles, one-line explanations and sizes, and the
// one duration text every chart prints. Texts are looked up in the current interface language at
// every read; nothing is cached.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace FocusWidgets {

class FocusWidgetKind {
public:
    enum Value { timeline, allocation, visits, reasons };

    constexpr FocusWidgetKind(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Exactly "timeline", "allocation", "visits" or "reasons" (case-sensitive); none otherwise.
    static std::optional<FocusWidgetKind> fromRawValue(std::string_view rawValue);
    // The four kinds in declaration order.
    static const std::array<FocusWidgetKind, 4>& allCases();

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // The widget kind string: "app.tolvi." and the id.
    std::string widgetKind() const;

    // The localised title, used as display name, header title and accessibility label.
    std::string title() const;
    // The localised one-line explanation.
    std::string explanation() const;
    // Whether the kind is offered in the medium family (otherwise only in the large one).
    bool supportsMedium() const;

private:
    Value value_;
};

namespace ChartFormat {

// The localised text of `seconds`: "—" for anything not finite and above zero or from 2^63 on;
// otherwise the seconds rounded half away from zero as "<1 秒", "n 秒", "m分[ s 秒]" or
// "h小时m分[ s 秒]", with plain ASCII digits.
std::string duration(double seconds);

}  // namespace ChartFormat

}  // namespace FocusWidgets
