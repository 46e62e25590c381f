#include "MacHost/FocusReview/AttemptDrawing.hpp"

#include "MacHost/Shell/Symbol.hpp"

#include <QFontDatabase>
#include <QPainter>
#include <QRectF>

namespace MacHost::AttemptDrawing {

QFont systemFont(double size, QFont::Weight weight) { return panelType(size, weight).font; }


double glyphWidth(const AttemptGlyph& glyph) {
    if (const auto* symbol = std::get_if<AttemptSymbol>(&glyph)) return symbol->size;
    return std::get<AttemptSource>(glyph).size;
}

void drawSymbol(QPainter& painter, const AttemptSymbol& symbol, double left, double centreY, const QColor& color) {
    Symbol::draw(painter, symbol.name, QRectF(left, centreY - symbol.size / 2, symbol.size, symbol.size), color);
}

SourceIconView* makeIconView(const AttemptSource& source, const std::shared_ptr<SiteIcons>& sites,
                             const std::shared_ptr<SourceIcon>& icons, QWidget* parent) {
    return new SourceIconView({.appID = source.appID, .name = source.name, .site = source.site, .size = source.size},
                              sites, icons, parent);
}

}  // namespace MacHost::AttemptDrawing
