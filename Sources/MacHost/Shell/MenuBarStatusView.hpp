#pragma once

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Composition/Expression.hpp"
#include "MacHost/Shell/MenuBarIconView.hpp"

#include <QWidget>

#include <memory>

namespace MacHost {

// The 18-wide holder of one mascot in a bar: the icon sits at the left, centred vertically.
class MenuBarStatusView final : public QWidget {
public:
    static constexpr int contentWidth = 18;

    explicit MenuBarStatusView(QWidget* parent = nullptr);
    // With the icon's timer and clock given (tests, previews).
    MenuBarStatusView(std::unique_ptr<MascotTimerSource> timer, std::shared_ptr<Platform::Clock> clock,
                      QWidget* parent = nullptr);

    MenuBarIconView& icon() { return *icon_; }

    // Shows `state` in `theme`, keeps the view 18 wide and answers that width.
    int update(const AppTheme& theme, Expression state);
    using QWidget::update;

    QSize sizeHint() const override { return {contentWidth, 22}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    MenuBarIconView* icon_;
};

}  // namespace MacHost
