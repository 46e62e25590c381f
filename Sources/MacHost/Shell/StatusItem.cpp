#include "MacHost/Shell/StatusItem.hpp"

#include "MacHost/Shell/MenuBarStatusView.hpp"
#include "MacHost/Shell/TrayMascot.hpp"

#include <QCursor>
#include <QGuiApplication>

namespace MacHost {

TrayStatusItem::TrayStatusItem(QSystemTrayIcon& tray) : tray_(tray) {
    connection_ = QObject::connect(&tray_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
            // Qt's X11 tray reports the second of two quick presses as a double click and not as
            // a press: it is one more click on the item all the same, and toggles the popover.
            case QSystemTrayIcon::Trigger:
            case QSystemTrayIcon::DoubleClick:
                activated(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier)
                              ? Activation::controlTrigger
                              : Activation::trigger);
                break;
            case QSystemTrayIcon::Context:
                activated(Activation::context);
                break;
            default:
                break;
        }
    });
}

TrayStatusItem::~TrayStatusItem() { QObject::disconnect(connection_); }

void TrayStatusItem::setToolTip(const std::string& text) {
    toolTip_ = text;
    // The tray's tooltip is what the host reads out as the item's name.
    tray_.setToolTip(QString::fromStdString(text));
}

void TrayStatusItem::setMenu(QMenu* menu) { tray_.setContextMenu(menu); }

void TrayStatusItem::showMenu() {
    QMenu* menu = tray_.contextMenu();
    if (!menu) return;
    const QRect where = geometry();
    menu->popup(where.isEmpty() ? QCursor::pos() : where.bottomLeft());
}

QRect TrayStatusItem::geometry() const { return tray_.geometry(); }

int TrayStatusView::update(const AppTheme& theme, Expression state) {
    MascotAnimator& animator = mascot_.animator();
    animator.setTheme(theme);
    animator.setState(state);
    return MenuBarStatusView::contentWidth;
}

void TrayStatusView::stopAnimation() {
    mascot_.animator().stopObserving();
    mascot_.animator().stopAnimation();
}

}  // namespace MacHost
