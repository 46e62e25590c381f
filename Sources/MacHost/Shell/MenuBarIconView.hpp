#pragma once

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Shell/MascotAnimator.hpp"
#include "MacHost/Shell/TolviFrame.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Desktop/Appearance.hpp"

#include <QColor>
#include <QPainterPath>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace MacHost {

// The animator's timer in the application: a single-shot coarse QTimer on the calling thread.
class QtMascotTimer final : public MascotTimerSource {
public:
    QtMascotTimer();
    void setHandler(std::function<void()> handler) override;
    void arm(double seconds, double tolerance) override;
    void disarm() override;

private:
    QTimer timer_;
    std::function<void()> handler_;
};

// The filled shape of one eye in the y-up glyph box: the rounded rectangle, or the outline of the
// stroked cross or inward bracket.
QPainterPath eyePath(const TolviEyeSample& eye);

// The mascot's colour: the theme's visible colour, dark as the panels decide it (the desktop's
// colour scheme, else the palette).
QColor mascotColor(const AppTheme& theme, const QPalette& palette);

// Draws the mascot into a rectangle: the 18 × 18 glyph box scaled by min(width, height) / 18 about
// the rectangle's centre, with y down as in the glyph table. Keeps the outline of the last shape.
class MascotPicture {
public:
    void paint(QPainter& painter, const QRectF& rect, const AppTheme& theme, const TolviFrame& frame,
               const QColor& color);

    // The two layers of `paint`, for whoever keeps the outline between frames: the outline of
    // `shape`, and the eyes of `frame` over it. One after the other they paint what `paint` does.
    void paintOutline(QPainter& painter, const QRectF& rect, TolviShape shape, const QColor& color);
    void paintEyes(QPainter& painter, const QRectF& rect, const TolviFrame& frame, const QColor& color) const;
    // The same with the eyes' paths made once (`eyePaths`), for one frame painted at several sizes.
    void paintEyes(QPainter& painter, const QRectF& rect, const std::vector<QPainterPath>& eyes,
                   const QColor& color) const;
    static std::vector<QPainterPath> eyePaths(const TolviFrame& frame);

private:
    std::optional<TolviShape> shape_;
    QPainterPath outline_;
};

// The mascot as a widget: transparent for the mouse, animating while it is shown and nobody has
// stopped it.
class MenuBarIconView final : public QWidget {
public:
    explicit MenuBarIconView(QWidget* parent = nullptr);
    MenuBarIconView(std::unique_ptr<MascotTimerSource> timer, std::shared_ptr<Platform::Clock> clock,
                    QWidget* parent = nullptr);
    ~MenuBarIconView() override;

    MascotAnimator& animator() { return animator_; }
    const MascotAnimator& animator() const { return animator_; }

    void setState(Expression expression) { animator_.setState(expression); }
    void setTheme(const AppTheme& theme) { animator_.setTheme(theme); }
    void setAnimationAllowed(bool allowed) { animator_.setAnimationAllowed(allowed); }
    void showReviewFrame(Expression expression, const AppTheme& theme, int frame) {
        animator_.showReviewFrame(expression, theme, frame);
    }
    void stopAnimation() { animator_.stopAnimation(); }

    // Follows sleep, display sleep and the session on `lifecycle`, and reduce motion and the colour
    // scheme on `appearance`, handled on the GUI thread. Both must outlive the view.
    void observe(Platform::NotificationCenter& lifecycle, Platform::Appearance& appearance);

    // The colour the mascot is drawn in now.
    QColor color() const;

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MascotAnimator animator_;
    MascotPicture picture_;
};

}  // namespace MacHost
