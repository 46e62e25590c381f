#pragma once

// Draws a render scene with QPainter.

#include "WidgetExtension/WidgetScene.hpp"

#include <QImage>
#include <QPalette>
#include <QSizeF>

namespace WidgetExtension {

struct RenderOptions {
    // Where the palette roles come from; the application's palette when absent.
    std::optional<QPalette> palette;
    // Draw texts flagged private as bars.
    bool redactPrivate = false;
};

// `scene` drawn on a transparent image of `size` x `devicePixelRatio` pixels; the image carries the
// ratio, so it is `size` in logical pixels. Needs a QGuiApplication for fonts and the palette.
QImage render(const WidgetScene& scene, QSizeF size, double devicePixelRatio, const RenderOptions& options = {});

// `image` with each pixel mixed with its Rec. 709 luma (saturation 1 keeps it, 0 makes it grey) and
// `brightness` added to each channel, clamped to 0 to 1.
QImage adjusted(const QImage& image, double saturation, double brightness);

// A logical resolution of 72 dots per inch, so that one font point is one logical pixel.
void useOnePointPerPixel(QImage& image);

}  // namespace WidgetExtension
