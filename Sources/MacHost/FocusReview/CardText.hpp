#pragma once

// One line of panel text in a review card. Main thread only.

#include "MacHost/Shell/PanelStyle.hpp"

#include <QString>
#include <QWidget>

namespace MacHost {

// One line of text across the full width, on a line of its type's height with room above and below,
// at least `minimumHeight` high; centred in the width and height, or at the left below `above`.
// Elided at the right where the width is short. Named for assistive technology by its text.
class CardText final : public QWidget {
public:
    struct Fields {
        QString text;
        PanelType type;
        AdaptiveColor color;
        double above = 0;
        double below = 0;
        double minimumHeight = 0;
        bool centred = false;
    };

    explicit CardText(Fields fields);

    const QString& text() const { return fields_.text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double line() const { return fields_.type.boxHeight(fields_.type.naturalHeight()); }

    Fields fields_;
};

}  // namespace MacHost
