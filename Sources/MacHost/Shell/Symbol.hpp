#pragma once

// The interface's symbols: small monochrome drawings bundled as SVG resources (":/Symbols/<name>.svg"),
// drawn tinted in one colour. Main thread only.

#include <QColor>
#include <QPixmap>

#include <span>
#include <string_view>

class QPainter;
class QRectF;

namespace MacHost::Symbol {

// Every bundled symbol name.
std::span<const std::string_view> names();

// Whether `name` is bundled.
bool exists(std::string_view name);

// The symbol in a square of `side` points at `pixelRatio`, every drawn pixel in `color` (its
// coverage kept as opacity); a null pixmap for a name not bundled. Pixmaps are kept by name, side,
// colour and pixel ratio; the store is emptied when it grows past `cacheLimit`.
QPixmap pixmap(std::string_view name, double side, const QColor& color, double pixelRatio);

// Draws the symbol fitted into `rect` at the painter's device pixel ratio.
void draw(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color);

inline constexpr std::size_t cacheLimit = 1024;
// How many tinted pixmaps are kept now.
std::size_t cached();

}  // namespace MacHost::Symbol
