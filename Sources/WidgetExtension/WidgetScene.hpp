#pragma once

// The render scene: what a widget view draws, as placed shapes, texts and images, each tagged with
// a role name, together with the widget's accessibility tree. Views build scenes; one painter
// (Painter.hpp) draws any of them. Coordinates are logical pixels (points), y pointing down.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace WidgetExtension {

// The colours of the chart palette (FocusWidgetStyle), resolved when the scene is drawn.
enum class ColorRole { accent, line, foreground, background, secondary, notice, primary };

// A colour: a palette role or fixed components, times an opacity.
struct Paint {
    std::optional<ColorRole> role;
    QColor color = Qt::black;
    double opacity = 1;

    static Paint of(ColorRole role, double opacity = 1) { return Paint{role, Qt::black, opacity}; }
    static Paint fixed(QColor color, double opacity = 1) { return Paint{std::nullopt, color, opacity}; }
    // sRGB components from 0 to 1.
    static Paint rgb(double red, double green, double blue, double opacity = 1) {
        return fixed(QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)),
                     opacity);
    }
};

struct Fill {
    QPainterPath path;
    Paint paint;
};

struct Stroke {
    QPainterPath path;
    Paint paint;
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    // Dash and gap lengths in points; empty for a solid line.
    std::vector<double> dashes;
};

// Where a text's anchor point lies on the text's box.
enum class Anchor { topLeading, top, topTrailing, leading, center, trailing, bottomLeading, bottom, bottomTrailing };

struct Text {
    std::string text;
    QPointF position;
    Anchor anchor = Anchor::topLeading;
    // In points; fractional sizes are kept.
    double size = 12;
    // QFont::Weight.
    int weight = 400;
    Paint paint;
    // The width the text may take; lines beyond `lineLimit` are cut with an ellipsis.
    double maxWidth = 0;
    int lineLimit = 1;
    // Privacy-sensitive: the painter can draw it redacted.
    bool isPrivate = false;
};

// An image stretched into `rect`, with a saturation (1 unchanged, 0 grey) and a brightness added
// to every channel.
struct Image {
    QImage image;
    QRectF rect;
    double saturation = 1;
    double brightness = 0;
};

// A radial gradient used as alpha mask: each stop is an offset from 0 to 1 of the radius and an
// opacity.
struct RadialMask {
    QPointF center;
    double radius = 0;
    std::vector<std::pair<double, double>> stops;
};

struct SceneItem;

// Items drawn together, clipped and masked as one.
struct Layer {
    std::vector<SceneItem> items;
    std::optional<QRectF> clip;
    std::optional<RadialMask> mask;
};

struct SceneItem {
    std::string role;
    std::variant<Fill, Stroke, Text, Image, Layer> content;
};

// The accessibility tree of a widget.
struct AccessNode {
    std::string label;
    std::string value;
    std::string hint;
    std::vector<AccessNode> children;
};

struct WidgetScene {
    QSizeF size;
    std::vector<SceneItem> items;
    AccessNode accessibility;

    // Every item with `role`, layers searched in depth, in drawing order.
    std::vector<const SceneItem*> find(std::string_view role) const;
    // The texts of every item with `role`.
    std::vector<std::string> texts(std::string_view role) const;
    // The one item with `role` of type T, or null.
    template <class T>
    const T* first(std::string_view role) const {
        for (const SceneItem* item : find(role))
            if (const T* content = std::get_if<T>(&item->content)) return content;
        return nullptr;
    }
};

}  // namespace WidgetExtension
