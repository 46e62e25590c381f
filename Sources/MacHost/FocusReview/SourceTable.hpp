#pragma once

// The card of departure sources (SourceTableModel): the title row, then either the empty text or
// the header line, a rule and one line per drawn source (icon and name, a bar against the peak
// count, the count, the mean breakpoint and the last occurrence), and the footnote. Main thread
// only; repaints on palette changes.

#include "MacHost/FocusReview/SourceTableModel.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QWidget>

#include <memory>
#include <vector>

namespace MacHost {

class SiteIcons;
class SourceIcon;
class SourceIconView;

// One source line, 26 points high, one accessibility element of its texts.
class SourceTableLine : public QWidget {
public:
    SourceTableLine(SourceTableModel::Line line, const std::shared_ptr<SiteIcons>& sites,
                    const std::shared_ptr<SourceIcon>& icons, QWidget* parent = nullptr);

    const SourceTableModel::Line& line() const { return line_; }
    SourceIconView* icon() const { return icon_; }
    // The bar's capsule in the line's coordinates at its current width.
    QRectF barRect() const;
    const AdaptiveColor& barColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SourceTableModel::Line line_;
    SourceIconView* icon_;
};

class SourceTable : public QWidget {
public:
    SourceTable(const SourceTableModel::Fields& fields, std::shared_ptr<SiteIcons> sites,
                std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);
    // Observing the process's website icons, SiteIcons::shared().
    SourceTable(const SourceTableModel::Fields& fields, std::shared_ptr<SourceIcon> icons, QWidget* parent = nullptr);

    const SourceTableModel& model() const { return model_; }
    const std::vector<SourceTableLine*>& lines() const { return lines_; }
    // Null when no source is shown.
    QWidget* header() const { return header_; }
    QWidget* rule() const { return rule_; }

    static constexpr double padding = 9;

private:
    SourceTableModel model_;
    std::vector<SourceTableLine*> lines_;
    QWidget* header_ = nullptr;
    QWidget* rule_ = nullptr;
};

}  // namespace MacHost
