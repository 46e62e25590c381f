#pragma once

// The attempt flow view: the three stage headings over the diagram of AttemptFlowModel, its pills
// and callouts. Main thread only. The diagram (bands, brackets, pills and callouts) is drawn once per
// width, appearance and pixel ratio into an image that later paints reuse.

#include "MacHost/FocusReview/AttemptFlowModel.hpp"

#include <QImage>
#include <QWidget>

#include <optional>

namespace MacHost {

class AttemptFlow : public QWidget {
public:
    using Branch = AttemptFlowModel::Branch;
    using Placed = AttemptFlowModel::Placed;
    using Layout = AttemptFlowModel::Layout;

    // `width` is the width the caller lays the view out in: it sizes the view's height before the
    // real width is known.
    AttemptFlow(Diagnosis diagnosis, double width, QWidget* parent = nullptr);

    const Diagnosis& diagnosis() const { return diagnosis_; }
    double layoutWidth() const { return width_; }
    // The model of the width the view has now.
    const AttemptFlowModel& model() const;

    QSize sizeHint() const override;
    // The diagram's image (below the headings) as last drawn; null before the first paint.
    const QImage& canvas() const { return canvas_; }

    static constexpr double headingHeight = 42;
    static constexpr double spacing = 6;

    // Draws the bands, brackets, dashed line and placeholder of `model` with its canvas at the
    // painter's origin.
    static void drawCanvas(QPainter& painter, const AttemptFlowModel& model, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct CacheKey {
        int width = 0;
        bool dark = false;
        double pixelRatio = 0;
        bool operator==(const CacheKey&) const = default;
    };

    void paintHeadings(QPainter& painter, const AttemptFlowModel& model, bool dark) const;
    void paintPills(QPainter& painter, const AttemptFlowModel& model, double top, bool dark) const;
    void paintCallouts(QPainter& painter, const AttemptFlowModel& model, double top, bool dark) const;

    Diagnosis diagnosis_;
    double width_;
    mutable std::optional<AttemptFlowModel> model_;
    mutable int modelWidth_ = -1;
    QImage canvas_;
    std::optional<CacheKey> canvasKey_;
};

}  // namespace MacHost
