#pragma once

// One line of an attempt list (AttemptRowModel): start time, the task's icon and title, the length
// and how the attempt ended. One accessibility element; its tooltip is the title. Main thread only.

#include "MacHost/FocusReview/AttemptRowModel.hpp"

#include <QWidget>

#include <memory>

namespace MacHost {

class SiteIcons;
class SourceIcon;
class SourceIconView;

class AttemptRow : public QWidget {
public:
    using Fields = AttemptRowModel::Fields;

    AttemptRow(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
               QWidget* parent = nullptr);
    // Observing the process's website icons, SiteIcons::shared().
    AttemptRow(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);

    const AttemptRowModel& model() const { return model_; }
    SourceIconView* taskIcon() const { return taskIcon_; }
    // The departure's icon of an interrupted attempt; null otherwise.
    SourceIconView* resultIcon() const { return resultIcon_; }

    QSize sizeHint() const override;

    static constexpr double rowHeight = 28;
    static constexpr double spacing = 8;
    static constexpr double minutesWidth = 30;
    static constexpr double resultWidth = 118;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Geometry {
        double timeWidth = 0;
        double taskLeft = 0;
        double taskRight = 0;
        double minutesLeft = 0;
        double arrowLeft = 0;
        double resultLeft = 0;
    };
    Geometry geometry() const;
    void placeIcons();

    AttemptRowModel model_;
    SourceIconView* taskIcon_;
    SourceIconView* resultIcon_ = nullptr;
};

}  // namespace MacHost
