#include "MacHost/Shell/PopoverWindow.hpp"


#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace MacHost {

namespace {

// The numbers of the rectangle text: whole numbers without a fraction.
std::string whole(int value) { return std::to_string(value); }

}  // namespace

QPoint popoverPosition(QSize size, QRect icon, QPoint cursor, const std::vector<QRect>& availableAreas) {
    const QRect anchor = icon.isEmpty() ? QRect(cursor, QSize(1, 1)) : icon;
    const QPoint centre = anchor.center();
    QRect area;
    for (const QRect& candidate : availableAreas) {
        if (candidate.contains(centre)) {
            area = candidate;
            break;
        }
    }
    if (area.isEmpty() && !availableAreas.empty()) area = availableAreas.front();

    int x = anchor.left() + (anchor.width() - size.width()) / 2;
    const bool below = area.isEmpty() || centre.y() <= area.center().y();
    int y = below ? anchor.bottom() + 1 : anchor.top() - size.height();
    if (!area.isEmpty()) {
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    }
    return {x, y};
}

std::string rectangleText(QRect rectangle) {
    return "{{" + whole(rectangle.x()) + ", " + whole(rectangle.y()) + "}, {" + whole(rectangle.width()) + ", " +
           whole(rectangle.height()) + "}}";
}

PopoverWindow::PopoverWindow(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("tolvi.popover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the size its content asks for, and follows it whenever that changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

PopoverWindow::~PopoverWindow() {
    // No handler runs while the window is torn down.
    handlers_ = {};
}

void PopoverWindow::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        layout()->addWidget(content_);
        fitContent();
    }
}

void PopoverWindow::fitContent() {
    // The layout fixes the window at the size its content asks for now.
    layout()->activate();
}

void PopoverWindow::place() {
    std::vector<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    move(popoverPosition(size(), icon_, cursor_, areas));
}

void PopoverWindow::showAt(QRect icon) {
    if (isVisible()) return;
    icon_ = icon;
    cursor_ = QCursor::pos();
    fitContent();
    place();
    show();
}

void PopoverWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Grown or shrunk with its content while open: still hanging at the item, inside the screen.
    if (isVisible()) place();
}

void PopoverWindow::closeEvent(QCloseEvent* event) {
    if (handlers_.willClose) handlers_.willClose();
    closing_ = true;
    QWidget::closeEvent(event);
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!closing_ && handlers_.willClose) handlers_.willClose();
    closing_ = false;
    if (handlers_.didClose) handlers_.didClose();
}

void PopoverWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (handlers_.didShow) handlers_.didShow();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    // A popup closes itself on Escape; here the shell decides (and passes the key on otherwise).
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace MacHost
