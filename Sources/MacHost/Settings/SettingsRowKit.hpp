#pragma once

// The layout pieces the settings window's pages are built from: text that wraps on the panel's
// line grid and the page header. The pieces keep no state beyond their texts and act on nothing;
// their texts come in already localized. Main thread only; they repaint on palette changes.

#include "MacHost/Shell/PanelStyle.hpp"

#include <QString>
#include <QWidget>

#include <optional>

class QTextLayout;

namespace MacHost {

// Panel text in one colour that wraps at word boundaries (inside long words when it must) onto
// lines of its style's line height, never cut or elided; as tall as its lines at the width it is
// given. Its accessible name is the text; a heading reads as one to assistive technology.
class SettingsText : public QWidget {
public:
    SettingsText(QString text, PanelType type, AdaptiveColor color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    const PanelType& type() const { return type_; }
    const AdaptiveColor& color() const { return color_; }
    void setColor(AdaptiveColor color);
    bool heading() const { return heading_; }
    void setHeading(bool heading);

    // The distance from one line's top to the next: the style's line height, or the font's natural
    // height when that is taller.
    double lineStep() const;
    // How many lines the text takes at `width`; the empty text takes none.
    int lineCount(int width) const;

    // As wide as the text on one line, one line tall.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut(QTextLayout& layout, double width) const;

    QString text_;
    PanelType type_;
    AdaptiveColor color_;
    bool heading_ = false;
};

// The head of a settings page: the title (20 / semibold / 28, the default text colour, a heading)
// over the subtitle when there is one (12 / regular / 18, muted, wrapping), 4 apart, with 14 below.
// Without a subtitle nothing takes its place.
class SettingsPageHeader : public QWidget {
public:
    explicit SettingsPageHeader(QString title, std::optional<QString> subtitle = std::nullopt,
                                QWidget* parent = nullptr);

    // Shows new texts (after a language change) in place.
    void setTexts(QString title, std::optional<QString> subtitle);

    SettingsText& title() const { return *title_; }
    // The subtitle's text, hidden while there is none.
    SettingsText& subtitle() const { return *subtitle_; }

private:
    SettingsText* title_;
    SettingsText* subtitle_;
};

}  // namespace MacHost
