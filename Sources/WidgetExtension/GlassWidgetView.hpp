#pragma once

// The glass widget: a pane of textured glass that ink clouds in proportion to the day's
// interference, cleared again from its centre as deep work repays it, with the verdict in the
// bottom-leading corner and, once the data is an hour old, the time of its last update in the
// top-trailing one.

#include "FocusWidgets/Artwork.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "WidgetExtension/Layout.hpp"
#include "WidgetExtension/WidgetScene.hpp"

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace WidgetExtension {

// How much ink the glass shows.
struct GlassFigures {
    // debt / capacity (at most 1) on the artwork's day, else 0.
    double strength = 0;
    // 1 - debt / peak when peak and that value are above 0, else 0.
    double recovery = 0;
    // peak / capacity (at most 1) while recovering, else the strength.
    double ink = 0;

    static GlassFigures of(const FocusWidgets::Artwork& glass, Platform::Instant date,
                           const Platform::Calendar& calendar);
};

// The stops of the clearing mask at `recovery` above 0: fully clear up to `clear`, fully inked from
// `opaque` (fractions of the gradient's radius).
struct GlassMaskStops {
    double clear = 0;
    double opaque = 1;
    static GlassMaskStops forRecovery(double recovery);
};

// The ink's line width on a glass `width` points wide.
double glassLineWidth(double width);

// The opacity of stroke `index` when the ink is worth `units`.
double glassStrokeOpacity(double units, int index);

// The ink's random numbers: a 64-bit linear congruential generator, the same sequence every drawing.
class GlassRandom {
public:
    static constexpr std::uint64_t seed = 175381859;
    explicit GlassRandom(std::uint64_t state = seed) : state_(state) {}
    // The next number in [0, 1).
    double next();
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

struct GlassHair {
    QPointF start, control, end;
};

struct GlassStroke {
    double angle = 0;
    std::vector<GlassHair> hairs;
    double opacity = 0;
};

inline constexpr int glassStrokeCount = 90;
inline constexpr int glassHairsPerStroke = 24;

// The 90 strokes of 24 hairs on a glass of `size`, with their opacities for `units`.
std::vector<GlassStroke> glassStrokes(QSizeF size, double units);

// The texture "Glass.png", decoded once per process; a grey pane (and one log line) when it cannot
// be decoded.
const QImage& glassTexture();

class GlassWidgetView {
public:
    GlassWidgetView(FocusWidgets::Artwork glass, Platform::Instant date) : glass_(glass), date_(date) {}

    // The figures, verdict and badge in the process's current calendar.
    GlassFigures figures() const;
    // The verdict, localised; none when the artwork gives none.
    std::optional<std::string> verdict() const;
    // "<time> 更新", localised, once `date` is at least an hour after the artwork's update.
    std::optional<std::string> updateBadge() const;
    AccessNode accessibility() const;

    // The widget drawn at `size`.
    WidgetScene scene(QSizeF size, const TextMeasure& measure = systemTextMeasure()) const;

private:
    FocusWidgets::Artwork glass_;
    Platform::Instant date_;
};

}  // namespace WidgetExtension
