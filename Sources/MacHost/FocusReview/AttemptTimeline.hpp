#pragma once

// A day's attempts as bars over an hour axis (AttemptTimelineModel, at the view's width), with the
// labels of the marked attempts and the "now" marker of a live day. One accessibility element: the
// title and the number of attempts. Main thread only.

#include "MacHost/FocusReview/AttemptTimelineModel.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {

class SiteIcons;
class SourceIcon;
class SourceIconView;

class AttemptTimeline : public QWidget {
public:
    using Fields = AttemptTimelineModel::Fields;

    AttemptTimeline(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                    QWidget* parent = nullptr);
    // Observing the process's website icons, SiteIcons::shared().
    AttemptTimeline(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);

    const Fields& fields() const { return fields_; }
    // The model of the width the view has now.
    const AttemptTimelineModel& model() const;
    // The icon views of the labels of interrupted attempts, by attempt id.
    const std::vector<std::pair<std::string, SourceIconView*>>& iconViews() const { return iconViews_; }

    QSize sizeHint() const override;

    static constexpr double chartHeight = 85;  // the height the chart gives it

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeIcons();

    Fields fields_;
    std::shared_ptr<SiteIcons> sites_;
    std::shared_ptr<SourceIcon> icons_;
    mutable std::optional<AttemptTimelineModel> model_;
    mutable int modelWidth_ = -1;
    std::vector<std::pair<std::string, SourceIconView*>> iconViews_;
};

}  // namespace MacHost
