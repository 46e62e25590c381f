#pragma once

// The building blocks of the focus review and activity pages: the card, the capsule badge and the
// card title row. Main thread only; they repaint on palette changes.

#include "MacHost/Shell/PanelStyle.hpp"
#include "MacHost/Shell/TextWidths.hpp"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace MacHost {

// A card around its content: a vertical stack with `spacing` between its items, `padding` on every
// side, the full width; the `card` fill in a rounded rectangle of radius 11 with a `cardLine` border
// and a faint shadow below.
class DiagnosisCard : public QWidget {
public:
    DiagnosisCard(double padding, double spacing, QWidget* parent = nullptr);

    // Adds a view at the end of the stack: across the card when it grows horizontally, else at its
    // size hint on the left.
    void add(QWidget* content);
    QVBoxLayout* stack() const { return stack_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct BackgroundKey {
        QSize size;
        bool dark = false;
        double pixelRatio = 0;
        bool operator==(const BackgroundKey&) const = default;
    };

    QVBoxLayout* stack_;
    // The shadow, fill and border as last drawn, and what they were drawn for.
    QImage background_;
    std::optional<BackgroundKey> backgroundKey_;
};

// A badge: one line of text in `color` on the `chip` capsule with a `cardLine` border.
class Badge : public QWidget {
public:
    Badge(QString text, AdaptiveColor color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QSize sizeHint() const override;

    static PanelType type();
    // The badge's width for `text`, measured by `widths`.
    static double width(const QString& text, const TextWidths& widths);
    static constexpr double height = 14 + 2 * 3;
    // Draws a badge of `text` in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    AdaptiveColor color_;
};

// A card's title row: the symbol tinted `tint`, the title on one line, and the badge when the row
// with it fits the width; a title never gets cut for its badge, the badge goes instead.
class CardTitle : public QWidget {
public:
    struct Fields {
        std::string symbol;
        QString title;
        AdaptiveColor tint;
        std::optional<QString> badge{};
        AdaptiveColor badgeColor{};
    };

    explicit CardTitle(Fields fields, QWidget* parent = nullptr,
                       std::shared_ptr<const TextWidths> widths = fontTextWidths());

    const Fields& fields() const { return fields_; }
    // Whether the badge is drawn at the current width.
    bool showsBadge() const;
    // The width the row takes with its badge (with `badge` true) or without it.
    double rowWidth(bool badge) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static PanelType titleType();
    static constexpr double symbolWidth = 16;
    static constexpr double spacing = 6;
    static constexpr double lineHeight = 18;
    static constexpr double height = Badge::height;  // the taller of the title line and the badge

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Fields fields_;
    std::shared_ptr<const TextWidths> widths_;
};

}  // namespace MacHost
