#include "MacHost/Shell/MenuBarStatusView.hpp"

namespace MacHost {

MenuBarStatusView::MenuBarStatusView(QWidget* parent)
    : MenuBarStatusView(std::make_unique<QtMascotTimer>(), Platform::systemClock(), parent) {}

MenuBarStatusView::MenuBarStatusView(std::unique_ptr<MascotTimerSource> timer, std::shared_ptr<Platform::Clock> clock,
                                     QWidget* parent)
    : QWidget(parent), icon_(new MenuBarIconView(std::move(timer), std::move(clock), this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    icon_->setGeometry(0, 2, 18, 18);
}

int MenuBarStatusView::update(const AppTheme& theme, Expression state) {
    icon_->setTheme(theme);
    icon_->setState(state);
    if (width() != contentWidth) resize(contentWidth, height());
    return contentWidth;
}

void MenuBarStatusView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void MenuBarStatusView::place() { icon_->setGeometry(0, (height() - 18) / 2, 18, 18); }

}  // namespace MacHost
