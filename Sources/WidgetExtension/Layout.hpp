#pragma once

// Small layout helpers for the widget views: text measurement behind an interface, text that
// shrinks to a minimum scale, padding, alignment in a frame, and stacks with spacing and flexible
// spacers. A point is one logical pixel.

#include <QRectF>
#include <QSizeF>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WidgetExtension {

// Measures one line of text in the system font.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The advance width of `text` at `size` points and `weight` (QFont::Weight).
    virtual double width(std::string_view text, double size, int weight) const = 0;
    // The height of one line at `size` points.
    virtual double lineHeight(double size, int weight) const = 0;
};

// The system font through QFontMetricsF; needs a QGuiApplication.
class QtTextMeasure final : public TextMeasure {
public:
    double width(std::string_view text, double size, int weight) const override;
    double lineHeight(double size, int weight) const override;
};

// Fixed widths, independent of installed fonts: a text listed in `widths` measures its entry at
// `referenceSize` and scales with the size; any other text measures `perCharacter` x size for each
// character (code point). A line is 1.2 x the size high.
class FixedTextMeasure final : public TextMeasure {
public:
    explicit FixedTextMeasure(double perCharacter = 0.5, double referenceSize = 10)
        : perCharacter_(perCharacter), referenceSize_(referenceSize) {}
    void set(std::string text, double widthAtReference) { widths_[std::move(text)] = widthAtReference; }
    double width(std::string_view text, double size, int weight) const override;
    double lineHeight(double size, int weight) const override;

private:
    double perCharacter_;
    double referenceSize_;
    std::map<std::string, double, std::less<>> widths_;
};

// The process's shared QtTextMeasure.
const TextMeasure& systemTextMeasure();

// The largest size from `size` down to `size` x `minimumScale` at which `text` fits in `width`
// points; the smallest when it fits at none.
double fittingSize(const TextMeasure& measure, std::string_view text, double size, int weight, double width,
                   double minimumScale);

struct Insets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static Insets all(double value) { return {value, value, value, value}; }
    static Insets symmetric(double horizontal, double vertical) { return {vertical, horizontal, vertical, horizontal}; }
};

QRectF inset(const QRectF& rect, const Insets& insets);
QSizeF outset(const QSizeF& size, const Insets& insets);

enum class Alignment { topLeading, top, topTrailing, leading, center, trailing, bottomLeading, bottom, bottomTrailing };

// A box of `size` placed in `frame` at `alignment`.
QRectF align(const QRectF& frame, const QSizeF& size, Alignment alignment);

// One entry of a stack: a fixed length, or a flexible spacer that shares what is left (at least
// `length`).
struct StackItem {
    double length = 0;
    bool flexible = false;
    static StackItem fixed(double length) { return {length, false}; }
    static StackItem spacer(double minimum = 0) { return {minimum, true}; }
};

enum class Axis { horizontal, vertical };

// The extents of `items` laid one after another along `axis` from the start of `frame`, `spacing`
// apart; flexible items share the room left equally. Each result spans the frame across the axis.
std::vector<QRectF> stack(const QRectF& frame, Axis axis, const std::vector<StackItem>& items, double spacing);

}  // namespace WidgetExtension
