#include "MacHost/FocusReview/CardText.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace MacHost {

namespace {

double cardTextAdvance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

}  // namespace

CardText::CardText(Fields fields) : fields_(std::move(fields)) {
    setAccessibleName(fields_.text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(whole(std::max(fields_.above + line() + fields_.below, fields_.minimumHeight)));
}

QSize CardText::sizeHint() const { return {whole(cardTextAdvance(fields_.type.font, fields_.text)), height()}; }

void CardText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(PanelStyle::resolve(fields_.color, *this));
    const double textWidth = std::min<double>(cardTextAdvance(fields_.type.font, fields_.text), width());
    const double left = fields_.centred ? (width() - textWidth) / 2 : 0;
    const double top = fields_.centred ? (height() - line()) / 2 : fields_.above;
    drawPanelText(painter, fields_.type, fields_.text, left, top, width() - left);
}

void CardText::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QWidget::changeEvent(event);
}

}  // namespace MacHost
