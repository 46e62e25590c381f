#pragma once

// Two small controls of the settings window: the card look of a selectable tile and the numbered
// disc in front of a guide's step. Both draw with the review palette and follow the light and dark
// appearance by themselves. Main thread only.

#include "MacHost/Shell/PanelStyle.hpp"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace MacHost {

// How a selectable tile looks: its fill and the colour of its 1-point border.
struct ChoiceCardLook {
    AdaptiveColor fill;
    AdaptiveColor border;

    bool operator==(const ChoiceCardLook&) const = default;
};

// A selected tile is tinted with the progress colour at 0.14 and bordered in it, under the pointer
// or not; any other tile has the card fill and a border of the ink at 0.2 under the pointer, else
// the card line.
ChoiceCardLook choiceCardLook(bool selected, bool hovering);

// A selectable tile: the caller lays its content out inside and decides what a click does. It draws
// the look above in a rounded rectangle of `radius`, which is also the only area that takes clicks;
// it is hovered while the pointer is over it.
class ChoiceCard : public QAbstractButton {
public:
    ChoiceCard(bool selected, double radius, QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setSelected(bool selected);
    double radius() const { return radius_; }
    bool hovering() const { return hovering_; }
    ChoiceCardLook look() const { return choiceCardLook(selected_, hovering_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool selected_;
    double radius_;
    bool hovering_ = false;
};

// The number of a step: its text, verbatim, in the system's fixed-width font at 11, semibold, in the
// ink colour, centred in a 20 × 20 disc filled with the chip colour and ringed in the card line;
// nothing for assistive technology.
class SettingsStepNumber : public QWidget {
public:
    explicit SettingsStepNumber(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QSize sizeHint() const override { return {20, 20}; }
    QSize minimumSizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
};

}  // namespace MacHost
