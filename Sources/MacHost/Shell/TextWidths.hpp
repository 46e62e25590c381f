#pragma once

// How wide a text is drawn: the views' "fits" choices measure through this, so that geometry tests
// can give fixed widths.

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <memory>

namespace MacHost {

class TextWidths {
public:
    virtual ~TextWidths() = default;
    virtual double width(const QString& text, const QFont& font) const = 0;
};

// The widths the font's metrics give.
class FontTextWidths final : public TextWidths {
public:
    double width(const QString& text, const QFont& font) const override {
        return QFontMetricsF(font).horizontalAdvance(text);
    }
};

inline std::shared_ptr<const TextWidths> fontTextWidths() {
    static const auto widths = std::make_shared<const FontTextWidths>();
    return widths;
}

}  // namespace MacHost
