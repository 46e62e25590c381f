#pragma once

// The popover's card of today's attempts (AttemptChartModel): a header with their number, the
// caption, the timeline, the last three as rows and the number of earlier ones. The whole card is one
// button that opens the review: a click anywhere on it, or the accessibility action "打开复盘", calls
// `open`. Under the pointer a ring in `ink` shows around it and the chevron turns `ink`. Main thread
// only.

#include "MacHost/FocusReview/AttemptChartModel.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <QAbstractButton>

#include <functional>
#include <memory>
#include <vector>

namespace MacHost {

class AttemptRow;
class AttemptTimeline;
class DiagnosisCard;
class SiteIcons;
class SourceIcon;

class AttemptChart : public QAbstractButton {
public:
    struct Fields {
        Diagnosis diagnosis;  // only its attempts are read
        std::vector<Domain::Activity::Task> tasks;
        Platform::Instant now;
        Platform::Calendar calendar;
        std::function<void()> open;
    };

    AttemptChart(Fields fields, std::shared_ptr<SiteIcons> sites, std::shared_ptr<SourceIcon> icons,
                 QWidget* parent = nullptr);
    // Observing the process's website icons, SiteIcons::shared().
    AttemptChart(Fields fields, std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);

    const AttemptChartModel& model() const { return model_; }
    // Null when no attempt is shown.
    AttemptTimeline* timeline() const { return timeline_; }
    const std::vector<AttemptRow*>& rows() const { return rows_; }

    bool hovering() const { return hovering_; }
    // The ring's colour: `ink` at 0.18 while hovering, clear otherwise.
    AdaptiveColor ringColor() const;
    AdaptiveColor chevronColor() const;

    // Calls `open`, as a click and the accessibility action do.
    void activate();

    static constexpr const char* identifier = "tolvi.attempts";
    static constexpr double radius = 11;
    static constexpr double padding = 9;
    static constexpr double ringOpacity = 0.18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    Fields fields_;
    AttemptChartModel model_;
    DiagnosisCard* card_;
    QWidget* header_;
    QWidget* ring_;
    AttemptTimeline* timeline_ = nullptr;
    std::vector<AttemptRow*> rows_;
    bool hovering_ = false;
};

}  // namespace MacHost
