#pragma once

// The panel kit: the colours that follow the light or dark appearance, the panel text style with a
// fixed line height, and the two button styles. Main thread only.

#include "Platform/Desktop/Appearance.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPalette>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace MacHost {

// A colour with a light and a dark value (24-bit sRGB, red in the high byte), each with its opacity.
struct AdaptiveColor {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    double lightAlpha = 1;
    double darkAlpha = 1;

    QColor resolve(bool dark) const;
    // The same colour with both opacities multiplied by `factor`.
    AdaptiveColor withOpacity(double factor) const;

    bool operator==(const AdaptiveColor&) const = default;
};

namespace PanelStyle {

AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark, double lightAlpha = 1, double darkAlpha = 1);

// The accent colour: the palette's highlight.
QColor accent(const QPalette& palette);

// The desktop's appearance settings that decide dark drawing; none (the default) goes by the palette.
// Every widget repaints when their colour scheme changes.
void setAppearance(std::shared_ptr<Platform::Appearance> appearance);
std::shared_ptr<Platform::Appearance> appearance();

// Dark when the desktop's colour scheme says so, else (scheme unknown or no appearance) when the
// palette's window colour is dark.
bool isDark(const QPalette& palette);
// The colour as `widget` draws it now.
QColor resolve(const AdaptiveColor& color, const QWidget& widget);

// The hover and pressed fills of rows and plain buttons.
const AdaptiveColor& hover();
const AdaptiveColor& line();

}  // namespace PanelStyle

namespace PanelInk {
// The panels' primary and secondary text colours.
const AdaptiveColor& primary();
const AdaptiveColor& secondary();
}  // namespace PanelInk

// The panel text style: the system font at a size (points) and weight, laid out on lines of a fixed
// height (1.6 × size when none is given).
struct PanelType {
    QFont font;
    double size = 0;
    double lineHeight = 0;

    // The natural height of one line of the font.
    double naturalHeight() const;
    // The space added between lines: the line height minus the natural height, never below 0.
    double leading() const;
    // The height of a text block whose laid-out height is `height`: a whole number of lines, at
    // least one; 0 stays 0.
    double boxHeight(double height) const;
};

PanelType panelType(double size, QFont::Weight weight, std::optional<double> lineHeight = std::nullopt);

// Draws `text` on one line in `type`, centred vertically in one line box at `top`, from `left`.
void drawPanelText(class QPainter& painter, const PanelType& type, const QString& text, double left, double top,
                   double width);

// The panel's push button for a text: prominent fills it with the accent colour, plain draws it on
// the base colour with a thin border and the hover colour under the pointer. Dims while pressed.
class PanelActionButton : public QAbstractButton {
public:
    PanelActionButton(const QString& text, bool prominent, QWidget* parent = nullptr);

    bool prominent() const { return prominent_; }
    // The fill drawn now: the accent when prominent; else the hover colour under the pointer, else
    // the base colour.
    QColor background() const;
    // 0.75 while pressed, else 1.
    double opacity() const { return isDown() ? 0.75 : 1.0; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void changeEvent(QEvent* event) override;

private:
    bool prominent_;
};

// A whole row or tile as one button: its children are laid out by its layout; the fill under them
// follows hover and press in a rounded rectangle of `radius`, which is also the hit area.
class PanelRowButton : public QAbstractButton {
public:
    explicit PanelRowButton(double radius, QWidget* parent = nullptr);

    double radius() const { return radius_; }
    // The fill drawn now: clear, hover, or the accent's selection colour while pressed.
    std::optional<QColor> fill() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void changeEvent(QEvent* event) override;

private:
    double radius_;
};

}  // namespace MacHost
