#pragma once

// The layout pieces the settings window's pages are built from: text that wraps on the panel's
// line grid, the scrolling page column, the page header, section titles, cards of rows with their
// hairlines, the rows and their detail text, and the highlighted callout. The pieces keep no state
// beyond their texts and act on nothing; their texts come in already localized. Main thread only;
// they repaint on palette changes.

#include "MacHost/Shell/PanelStyle.hpp"

#include <QString>
#include <QWidget>

#include <QScrollArea>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

class QTextLayout;
class QVBoxLayout;

namespace MacHost {

// Panel text in one colour that wraps at word boundaries (inside long words when it must) onto
// lines of its style's line height, never cut or elided, and starts a new line at each line feed; as tall as its lines at the width it is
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

    // As wide as the longest of its lines unwrapped, as tall as those lines.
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

// The font of the settings' headings (the sidebar's and the section titles): the system's
// fixed-width font at 10, semibold, 0.6 apart.
QFont settingsHeadingFont();

// A section title's text: `title` upper-cased by the case rules of `locale` (a locale identifier such
// as "tr"); scripts without case stay as they are.
QString sectionTitleCase(std::string_view title, std::string_view locale);

// A small heading over a card: the title in the system's fixed-width font at 10, semibold, upper-cased
// in the interface language, 0.6 apart, muted and a heading; then the description when there is one
// (12 / regular / 18, muted, wrapping), 2 apart; 18 above and 8 below. Without a description nothing
// takes its place.
class SettingsSectionTitle : public QWidget {
public:
    explicit SettingsSectionTitle(const std::string& title, std::optional<QString> description = std::nullopt,
                                  QWidget* parent = nullptr);

    // Shows new texts in place; the title is upper-cased in the current interface language.
    void setTexts(const std::string& title, std::optional<QString> description);

    SettingsText& title() const { return *title_; }
    // The description's text, hidden while there is none.
    SettingsText& description() const { return *description_; }

private:
    SettingsText* title_;
    SettingsText* description_;
};

// A symbol in a slot of its own width, centred, in one colour; nothing for assistive technology.
class SettingsSymbol : public QWidget {
public:
    SettingsSymbol(std::string name, double side, double slotWidth, AdaptiveColor color, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const AdaptiveColor& color() const { return color_; }
    void setColor(AdaptiveColor color);
    double side() const { return side_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::string name_;
    double side_;
    double slotWidth_;
    AdaptiveColor color_;
};

// Secondary text under a row title or above a card: 12 / regular / 18 in the given colour, wrapping.
// Without a text it is hidden and takes no room.
class SettingsDetail : public SettingsText {
public:
    explicit SettingsDetail(std::optional<QString> text, AdaptiveColor color, QWidget* parent = nullptr);

    void set(std::optional<QString> text, AdaptiveColor color);
};

// A hairline between rows: 1 high, as wide as it is given, in the card line colour; nothing for
// assistive technology.
class SettingsDivider : public QWidget {
public:
    explicit SettingsDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 1}; }
    QSize minimumSizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// A card: its content in a column without spacing, 14 in from the sides and flush at the top and
// bottom, on a rounded rectangle (radius 11) in the card colour with a 1-point border inside its edge
// in the card line colour. Rows bring their own vertical padding; dividers go between them.
class SettingsGroup : public QWidget {
public:
    explicit SettingsGroup(std::initializer_list<QWidget*> content = {}, QWidget* parent = nullptr);

    // Appends a child below the others.
    void add(QWidget* child);
    QVBoxLayout& column() const { return *column_; }

    static constexpr double radius = 11;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QVBoxLayout* column_;
};

// A highlighted card that needs the user's attention: its content in a column 10 apart, 16 in on all
// sides, on the card colour with a border in coral at half opacity.
class SettingsCallout : public QWidget {
public:
    explicit SettingsCallout(std::initializer_list<QWidget*> content = {}, QWidget* parent = nullptr);

    void add(QWidget* child);
    QVBoxLayout& column() const { return *column_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QVBoxLayout* column_;
};

// One labelled setting: the symbol when there is one (15 points in a 22-point slot, muted, unread),
// the text column (the title in 13 / medium / 20.8 over the detail, 3 apart, taking the remaining
// width) and the control at its natural size, 14 apart, centred vertically, with 13 above and below.
// The title and the detail read as one element; the control as another. `detail` and `control` may be
// null.
class SettingsRow : public QWidget {
public:
    SettingsRow(QString title, std::optional<std::string> symbol, QWidget* detail, QWidget* control,
                QWidget* parent = nullptr);

    void setTitle(QString title);
    SettingsText& title() const { return *title_; }
    // The symbol's slot; null without a symbol.
    SettingsSymbol* symbol() const { return symbol_; }
    // The title and the detail, read together.
    QWidget& textColumn() const { return *textColumn_; }
    QWidget* detail() const { return detail_; }
    QWidget* control() const { return control_; }

private:
    SettingsText* title_;
    SettingsSymbol* symbol_ = nullptr;
    QWidget* textColumn_;
    QWidget* detail_;
    QWidget* control_;
};

// The body of a page: a vertical scroll area (its bar shown while the content is taller than the
// view, never a horizontal one) around a column of the content, leading-aligned, without spacing,
// 28 in from the sides, 24 from the top and 28 from the bottom.
class SettingsScroll : public QScrollArea {
public:
    explicit SettingsScroll(std::initializer_list<QWidget*> content = {}, QWidget* parent = nullptr);

    void add(QWidget* child);
    QVBoxLayout& column() const { return *column_; }

private:
    QVBoxLayout* column_;
};

}  // namespace MacHost
