#pragma once

// The diagnosis panel's last line (StatusFooterModel): the accessibility, model and recording
// indicators separated by dots, and the gear that opens the application's menu. The full line
// names all three; when it does not fit the width, the compact line names only the recording.
// Main thread only; repaints on palette changes.

#include "MacHost/FocusReview/StatusFooterModel.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Shell/TextWidths.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;

namespace MacHost {

// One indicator: its symbol, its name when labelled, and the check or warning mark. One element for
// assistive technology: labelled with the name, valued "正常" or "需要处理".
class StatusIndicator : public QWidget {
public:
    StatusIndicator(StatusFooterModel::Indicator indicator, std::shared_ptr<const TextWidths> widths,
                    QWidget* parent = nullptr);

    const StatusFooterModel::Indicator& indicator() const { return indicator_; }
    bool labeled() const { return labeled_; }
    void setLabeled(bool labeled);
    const AdaptiveColor& markColor() const;
    // The width with or without the name.
    double width(bool labeled) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double spacing = 3;
    static constexpr double markSize = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    StatusFooterModel::Indicator indicator_;
    std::shared_ptr<const TextWidths> widths_;
    bool labeled_ = true;
};

class StatusFooter : public QWidget {
public:
    // `menu` runs when the gear is pressed; nothing happens without one.
    StatusFooter(const StatusFooterModel::Fields& fields, std::function<void()> menu, QWidget* parent = nullptr,
                 std::shared_ptr<const TextWidths> widths = fontTextWidths());

    // Re-evaluates the line for the controller's state now.
    void setFields(const StatusFooterModel::Fields& fields);

    const StatusFooterModel& model() const { return model_; }
    // Whether the full line is shown at the current width.
    bool labeled() const { return labeled_; }
    // The width the full (true) or compact line needs.
    double lineWidth(bool labeled) const;

    StatusIndicator* accessibility() const { return accessibility_; }
    StatusIndicator* modelIndicator() const { return model_indicator_; }
    StatusIndicator* recording() const { return recording_; }
    // Holds the model indicator; its tooltip, the model issue's message or else the indicator's
    // name, is the one shown over the indicator.
    QWidget* modelHolder() const { return modelHolder_; }
    QAbstractButton* menuButton() const { return menu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static PanelType type();
    static constexpr double spacing = 10;
    static constexpr double minimumSpace = 2;
    static constexpr double gearSize = 12;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose();

    StatusFooterModel model_;
    std::shared_ptr<const TextWidths> widths_;
    bool labeled_ = true;
    StatusIndicator* accessibility_;
    StatusIndicator* model_indicator_;
    StatusIndicator* recording_;
    QWidget* modelHolder_;
    QWidget* separators_[2];
    QAbstractButton* menu_;
};

}  // namespace MacHost
