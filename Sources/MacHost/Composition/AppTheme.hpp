#pragma once

#include "MacHost/Composition/TolviColor.hpp"
#include "MacHost/Composition/TolviShape.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

namespace MacHost {

// The resolved appearance of a view: which one a view has is the desktop layer's rule (a view
// without an answer is light).
enum class Appearance { light, dark };

// An opaque sRGB colour, each component 0 to 1.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The mascot's dress: a body shape and a colour.
struct AppTheme {
    TolviShape shape = TolviShape::frame;
    TolviColor color = TolviColor::ink;

    // {"shape": <text>, "color": <text>}; both keys required, others ignored. Fails with
    // Platform::DecodingError.
    nlohmann::json toJson() const;
    static AppTheme fromJson(const nlohmann::json& json);

    // The colour moved towards white (dark) or black (light) in steps of 1/100 just far enough to
    // reach a contrast ratio of 5 against that menu bar (luminance 0 or 1).
    Rgb visibleColor(Appearance appearance) const;
    // The same, for views that resolve it per appearance.
    Rgb accent(Appearance appearance) const { return visibleColor(appearance); }

    friend bool operator==(const AppTheme&, const AppTheme&) = default;
};

// The WCAG 2 relative luminance of sRGB components.
double luminance(const Rgb& color);

// The colour of `hex` ("#rrggbb"), black when it cannot be read.
Rgb rgb(std::string_view hex);

}  // namespace MacHost
