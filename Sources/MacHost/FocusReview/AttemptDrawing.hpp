#pragma once

// Drawing helpers shared by the attempt timeline, rows and chart. Main thread only.

#include "MacHost/FocusReview/AttemptGlyph.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QWidget;

namespace MacHost::AttemptDrawing {

// The system font at `size` points.
QFont systemFont(double size, QFont::Weight weight);

inline double advance(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The width a glyph takes: a symbol is drawn in a square of its font size, an icon at its size.
double glyphWidth(const AttemptGlyph& glyph);

// Draws a symbol in a square of its font size at `left`, centred on `centreY`.
void drawSymbol(QPainter& painter, const AttemptSymbol& symbol, double left, double centreY, const QColor& color);

// The icon view of a source glyph, observing `sites` and drawing application icons of `icons`.
SourceIconView* makeIconView(const AttemptSource& source, const std::shared_ptr<SiteIcons>& sites,
                             const std::shared_ptr<SourceIcon>& icons, QWidget* parent);

}  // namespace MacHost::AttemptDrawing
