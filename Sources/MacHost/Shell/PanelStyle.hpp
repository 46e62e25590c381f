#pragma once

// The panel kit: the colours that follow the light or dark appearance, the panel text style with a
// fixed line height on a grid of whole lines, the surface that keeps the accent current, the two
// button styles, the hover highlight, the close glyph and the rule (the mascot's panel views are in
// PanelMascot.hpp). Main thread only.

#include <string>
#include <cmath>
#include <QString>
#include <QEvent>
#include "Platform/Desktop/Appearance.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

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
// Text on an accent background: the palette's highlighted text.
QColor onAccent(const QPalette& palette);
// The background of plain buttons: the palette's base.
QColor paper(const QPalette& palette);
// The fill of a pressed row: the accent at 0.14 of its opacity.
QColor selected(const QPalette& palette);

// The desktop's appearance settings that decide dark drawing; none (the default) goes by the palette.
// Every widget repaints when their colour scheme changes.
void setAppearance(std::shared_ptr<Platform::Appearance> appearance);
std::shared_ptr<Platform::Appearance> appearance();

// Dark when the desktop's colour scheme says so, else (scheme unknown or no appearance) when the
// palette's window colour is dark.
bool isDark(const QPalette& palette);
// Dark as `widget` draws: the scheme forced on it or on its nearest ancestor that has one, else as
// isDark(palette).
bool isDark(const QWidget& widget);
// Forces `widget` and its descendants to draw dark or light whatever the desktop's scheme; none
// follows the desktop again.
void forceDark(QWidget& widget, std::optional<bool> dark);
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

// The natural height of one line of the system font at a size (points) and weight: one line of
// "国Ag" (an ideograph, a capital and a descender) with the font's CJK fallback. Measured once per
// size and weight and kept for the life of the process. Main thread only.
namespace PanelLineMetrics {
using Measure = std::function<double(double size, QFont::Weight weight)>;
double height(double size, QFont::Weight weight);
// The measurement itself, uncached.
double measure(double size, QFont::Weight weight);
// Replaces the measurement (none restores the real one) and empties the cache; for tests.
void setMeasure(Measure measure);
// How many sizes and weights are kept.
std::size_t cached();
}  // namespace PanelLineMetrics

// The height of a line box holding a child `height` tall: the child's height when that is 0 or less,
// else a whole number of lines, at least one: lineHeight × max(round((leading + height) /
// lineHeight), 1), halves rounded away from zero. A text of n lines with `leading` between them
// gets exactly n lines.
double lineBoxHeight(double height, double lineHeight, double leading);
// Where a child `childHeight` tall starts in a line box `boxHeight` tall: centred vertically. Its
// baselines move down by the same amount.
inline double lineBoxOffset(double boxHeight, double childHeight) { return (boxHeight - childHeight) / 2; }

// The panel text style: the system font at a size (points) and weight, laid out on lines of a fixed
// height (1.6 × size when none is given).
struct PanelType {
    QFont font;
    double size = 0;
    double lineHeight = 0;

    QFont::Weight weight = QFont::Normal;

    // The natural height of one line of the font (PanelLineMetrics).
    double naturalHeight() const;
    // The space added between lines: the line height minus the natural height, never below 0.
    double leading() const;
    // The height of a text block whose laid-out height is `height`: a whole number of lines, at
    // least one; 0 stays 0 (lineBoxHeight).
    double boxHeight(double height) const;
};

// Qt's text of a UTF-8 string.
inline QString qt(const std::string& text) { return QString::fromStdString(text); }
// A length in points rounded up to the whole points a widget's size takes.
inline int whole(double value) { return static_cast<int>(std::ceil(value)); }
// Whether `event` changes what the adaptive colours resolve to: the palette or the style.
inline bool paletteChanged(const QEvent* event) {
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}

PanelType panelType(double size, QFont::Weight weight, std::optional<double> lineHeight = std::nullopt);
// The panel's fixed-pitch text (times, counts, addresses): the system's fixed font at a panel size and
// weight.
QFont panelMonospaced(double size, QFont::Weight weight);

// Draws `text` on one line in `type`, centred vertically in one line box at `top`, from `left`.
void drawPanelText(QPainter& painter, const PanelType& type, const QString& text, double left, double top,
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

// The hover and press highlight of rows. A menu row fills with the accent and turns its text to
// onAccent while hovered or pressed; any other row shows `selected` while pressed (even under the
// pointer), else `hover` while hovered, else nothing, under primary ink.
namespace PanelHover {
// The fill, none for clear.
std::optional<QColor> background(const QWidget& widget, bool menu, bool hovering, bool pressed);
QColor foreground(const QWidget& widget, bool menu, bool hovering, bool pressed);
}  // namespace PanelHover

// A whole row or tile as one button: its children are laid out by its layout; the fill under them
// follows hover and press in a rounded rectangle of `radius`, which is also the hit area (PanelHover,
// in its menu form when `menu`). The children's text takes the hover's foreground.
class PanelRowButton : public QAbstractButton {
public:
    explicit PanelRowButton(double radius, QWidget* parent = nullptr, bool menu = false);

    double radius() const { return radius_; }
    bool menu() const { return menu_; }
    // The fill drawn now: clear, hover, or the accent's selection colour while pressed.
    std::optional<QColor> fill() const;
    // The text colour now.
    QColor foreground() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyForeground();

    double radius_;
    bool menu_;
    bool applying_ = false;
};

// The root of a panel: hosts one content widget filling it and keeps the accent (its palette's
// highlight) as the application's palette gives it, read again on every application palette change.
class PanelSurface : public QWidget {
public:
    explicit PanelSurface(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QColor accent() const { return accent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readAccent();

    QWidget* content_;
    QColor accent_;
};

// A box of whole lines around one child (further children are ignored): as wide as the child, as
// tall as lineBoxHeight of the child's height, the child centred vertically at the left edge. No
// child: 0 × 0.
class PanelLineBox : public QWidget {
public:
    PanelLineBox(double lineHeight, double leading, QWidget* parent = nullptr);

    // Takes `child` (replacing none: a box has one child for good).
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    // The box's height for a child `height` tall.
    double boxHeight(double height) const { return lineBoxHeight(height, lineHeight_, leading_); }
    // A first or last baseline of the child (in its own coordinates) in the box's coordinates.
    double baseline(double childBaseline) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int childHeight(int width) const;
    void place();

    double lineHeight_;
    double leading_;
    QWidget* child_ = nullptr;
};

// A 10 × 10 cross of two strokes, 1.5 wide with round caps, in the widget's foreground colour;
// nothing for assistive technology.
class CloseGlyph : public QWidget {
public:
    explicit CloseGlyph(QWidget* parent = nullptr);
    static QPainterPath path();
    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-point line of the full available width in `ink` (`PanelStyle::line` unless given), or,
// made `upright`, one point wide and as high as it is given; nothing for assistive technology.
class PanelRule : public QWidget {
public:
    explicit PanelRule(QWidget* parent = nullptr);
    // `ink` must outlive the rule (the palette's colours are static).
    explicit PanelRule(const AdaptiveColor& ink, QWidget* parent = nullptr);
    static PanelRule* upright(const AdaptiveColor& ink, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const AdaptiveColor* ink_;
};

}  // namespace MacHost
