#pragma once

// The mascot in panels: the still menu-bar sample and the hosted icon view. Main thread only.

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Composition/Expression.hpp"
#include "MacHost/Shell/MascotAnimator.hpp"
#include "Platform/Concurrency/Clock.hpp"

#include <QWidget>

#include <memory>

namespace MacHost {

class MenuBarStatusView;
class MenuBarIconView;

// The mascot as it looks in a light or a dark menu bar: a status view showing the still first
// frame of `engaged`, its scheme forced, always 18 × 22.
class MenuBarSample : public QWidget {
public:
    MenuBarSample(const AppTheme& theme, bool dark, QWidget* parent = nullptr);
    // With the icon's timer and clock given.
    MenuBarSample(const AppTheme& theme, bool dark, std::unique_ptr<MascotTimerSource> timer,
                  std::shared_ptr<Platform::Clock> clock, QWidget* parent = nullptr);
    ~MenuBarSample() override;

    void set(const AppTheme& theme, bool dark);
    const AppTheme& theme() const { return theme_; }
    bool dark() const { return dark_; }
    MenuBarStatusView& statusView() const { return *status_; }

    QSize sizeHint() const override { return {18, 22}; }
    QSize minimumSizeHint() const override { return {18, 22}; }

private:
    MenuBarStatusView* status_;
    AppTheme theme_;
    bool dark_;
};

// The mascot inside a panel: the icon view filling the widget, the glyph box scaled to its smaller
// side. Destroying it stops the view's animation and its observations.
class PanelMascot : public QWidget {
public:
    PanelMascot(const AppTheme& theme, Expression expression, bool animated, QWidget* parent = nullptr);
    // With the icon's timer and clock given.
    PanelMascot(const AppTheme& theme, Expression expression, bool animated, std::unique_ptr<MascotTimerSource> timer,
                std::shared_ptr<Platform::Clock> clock, QWidget* parent = nullptr);
    ~PanelMascot() override;

    // Theme, then whether it may animate, then the expression, in that order.
    void set(const AppTheme& theme, Expression expression, bool animated);
    MenuBarIconView& icon() const { return *icon_; }

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MenuBarIconView* icon_;
};

}  // namespace MacHost
