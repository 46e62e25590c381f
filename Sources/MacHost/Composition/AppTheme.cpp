#include "MacHost/Composition/AppTheme.hpp"

#include "MacHost/Composition/Expression.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace MacHost {

std::string_view text(TolviShape shape) { return Platform::Json::enumText(shape); }
std::optional<TolviShape> tolviShape(std::string_view text) { return Platform::Json::enumFromText<TolviShape>(text); }
std::string_view text(TolviColor color) { return Platform::Json::enumText(color); }
std::optional<TolviColor> tolviColor(std::string_view text) { return Platform::Json::enumFromText<TolviColor>(text); }
std::string_view text(Expression expression) { return Platform::Json::enumText(expression); }
std::optional<Expression> expression(std::string_view text) { return Platform::Json::enumFromText<Expression>(text); }

std::string_view hex(TolviColor color) {
    switch (color) {
        case TolviColor::ink: return "#0a0a0c";
        case TolviColor::brown: return "#8b5e3c";
        case TolviColor::red: return "#e8483f";
        case TolviColor::orange: return "#f08a24";
        case TolviColor::amber: return "#f0b429";
        case TolviColor::green: return "#3ecf8e";
        case TolviColor::turquoise: return "#2fbfa0";
        case TolviColor::blue: return "#3b93f0";
        case TolviColor::purple: return "#8b5cf6";
        case TolviColor::pink: return "#e152b0";
        case TolviColor::grey: return "#a3a3a3";
        case TolviColor::cream: return "#f1efe9";
    }
    return "#000000";
}

nlohmann::json AppTheme::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    Platform::Json::set(object, "shape", shape);
    Platform::Json::set(object, "color", color);
    return object;
}

AppTheme AppTheme::fromJson(const nlohmann::json& json) {
    return AppTheme{.shape = Platform::Json::required<TolviShape>(json, "shape"),
                    .color = Platform::Json::required<TolviColor>(json, "color")};
}

double luminance(const Rgb& color) {
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

Rgb rgb(std::string_view hex) {
    std::uint32_t value = 0;
    const std::string_view digits = hex.empty() ? hex : hex.substr(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) value = 0;
    return Rgb{.red = ((value >> 16) & 0xff) / 255.0, .green = ((value >> 8) & 0xff) / 255.0, .blue = (value & 0xff) / 255.0};
}

Rgb AppTheme::visibleColor(Appearance appearance) const {
    const bool dark = appearance == Appearance::dark;
    const Rgb base = rgb(hex(color));
    const double background = dark ? 0 : 1;
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        const auto move = [&](double c) { return dark ? c + (1 - c) * t : c * (1 - t); };
        const Rgb moved{.red = move(base.red), .green = move(base.green), .blue = move(base.blue)};
        const double l = luminance(moved);
        const double ratio = (std::max(background, l) + 0.05) / (std::min(background, l) + 0.05);
        if (ratio >= 5.0) return moved;
    }
    return dark ? Rgb{1, 1, 1} : Rgb{0, 0, 0};
}

}  // namespace MacHost
