#include "MacHost/Shell/PanelMascot.hpp"

#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/MenuBarStatusView.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QResizeEvent>

#include <utility>

namespace MacHost {

// MenuBarSample

MenuBarSample::MenuBarSample(const AppTheme& theme, bool dark, QWidget* parent)
    : MenuBarSample(theme, dark, std::make_unique<QtMascotTimer>(), Platform::systemClock(), parent) {}

MenuBarSample::MenuBarSample(const AppTheme& theme, bool dark, std::unique_ptr<MascotTimerSource> timer,
                             std::shared_ptr<Platform::Clock> clock, QWidget* parent)
    : QWidget(parent), status_(new MenuBarStatusView(std::move(timer), std::move(clock), this)), theme_(theme),
      dark_(dark) {
    setFixedSize(18, 22);
    status_->setGeometry(0, 0, 18, 22);
    set(theme, dark);
}

MenuBarSample::~MenuBarSample() {
    status_->icon().animator().stopObserving();
    status_->icon().stopAnimation();
}

void MenuBarSample::set(const AppTheme& theme, bool dark) {
    theme_ = theme;
    dark_ = dark;
    PanelStyle::forceDark(*status_, dark);
    status_->update(theme, Expression::engaged);
    // The status view keeps its width; the sample keeps its own frame.
    status_->setGeometry(0, 0, 18, 22);
    status_->icon().showReviewFrame(Expression::engaged, theme, 0);
}

// PanelMascot

PanelMascot::PanelMascot(const AppTheme& theme, Expression expression, bool animated, QWidget* parent)
    : PanelMascot(theme, expression, animated, std::make_unique<QtMascotTimer>(), Platform::systemClock(), parent) {}

PanelMascot::PanelMascot(const AppTheme& theme, Expression expression, bool animated,
                         std::unique_ptr<MascotTimerSource> timer, std::shared_ptr<Platform::Clock> clock,
                         QWidget* parent)
    : QWidget(parent), icon_(new MenuBarIconView(std::move(timer), std::move(clock), this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_->setGeometry(rect());
    // Before the view can be shown, so that a still tile never starts moving.
    set(theme, expression, animated);
}

PanelMascot::~PanelMascot() {
    icon_->animator().stopObserving();
    icon_->stopAnimation();
}

void PanelMascot::set(const AppTheme& theme, Expression expression, bool animated) {
    icon_->setTheme(theme);
    icon_->setAnimationAllowed(animated);
    icon_->setState(expression);
}

void PanelMascot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    icon_->setGeometry(rect());
}

}  // namespace MacHost
