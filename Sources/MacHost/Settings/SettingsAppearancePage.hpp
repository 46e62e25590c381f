#pragma once

// The appearance page of the settings window: a preview of the menu-bar mascot beside a light and a
// dark sample strip, then a grid of the 8 shapes and a grid of the 12 colours. A tile shows its own
// shape or colour with the other field as it is now; a click reports the pick, and the page shows
// only the theme it is given. Main thread only.

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Settings/SettingsControls.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"

#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;

namespace MacHost {

class CardTitle;
class MenuBarSample;
class PanelMascot;

// The fixed colours of a sample strip (24-bit sRGB), the same in both system schemes.
struct AppearanceStripColors {
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;

    friend bool operator==(const AppearanceStripColors&, const AppearanceStripColors&) = default;
};
AppearanceStripColors appearanceStripColors(bool dark);

// One sample strip, 168 × 28: "浅色背景" or "深色背景" and the mascot as that menu bar shows it, on
// the strip's own colours with a card-line border. It takes no clicks.
class AppearanceStrip : public QWidget {
public:
    AppearanceStrip(const AppTheme& theme, bool dark, QWidget* parent = nullptr);

    void setTheme(const AppTheme& theme);
    void retranslate();
    bool dark() const { return dark_; }
    const QString& label() const { return label_; }
    MenuBarSample& sample() const { return *sample_; }

    QSize sizeHint() const override { return {168, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool dark_;
    QString label_;
    MenuBarSample* sample_;
};

// One tile: the mascot in the tile's theme over its name, on a choice card.
class AppearanceTile : public ChoiceCard {
public:
    AppearanceTile(const AppTheme& theme, QWidget* parent = nullptr);

    void set(const AppTheme& theme, const QString& name, bool chosen);
    const AppTheme& theme() const { return theme_; }
    const QString& name() const { return name_; }
    PanelMascot& mascot() const { return *mascot_; }

private:
    AppTheme theme_;
    QString name_;
    PanelMascot* mascot_;
    QWidget* title_;
};

class SettingsAppearancePage : public SettingsScroll {
public:
    struct Actions {
        std::function<void(TolviShape)> pickShape;
        std::function<void(TolviColor)> pickColor;
    };

    explicit SettingsAppearancePage(Actions actions, QWidget* parent = nullptr);

    // Shows `theme`, texts and tile names looked up again.
    void setTheme(const AppTheme& theme);

    SettingsPageHeader& header() const { return *header_; }
    CardTitle& previewTitle() const { return *previewTitle_; }
    PanelMascot& previewMascot() const { return *preview_; }
    AppearanceStrip& strip(bool dark) const { return dark ? *darkStrip_ : *lightStrip_; }
    SettingsSectionTitle& shapeTitle() const { return *shapeTitle_; }
    SettingsSectionTitle& colorTitle() const { return *colorTitle_; }
    QWidget& shapeGrid() const { return *shapeGrid_; }
    QWidget& colorGrid() const { return *colorGrid_; }
    AppearanceTile& shapeTile(std::size_t index) const { return *shapeTiles_.at(index); }
    AppearanceTile& colorTile(std::size_t index) const { return *colorTiles_.at(index); }

private:
    Actions actions_;
    SettingsPageHeader* header_;
    CardTitle* previewTitle_;
    QWidget* previewBox_;
    PanelMascot* preview_;
    AppearanceStrip* lightStrip_;
    AppearanceStrip* darkStrip_;
    SettingsSectionTitle* shapeTitle_;
    SettingsSectionTitle* colorTitle_;
    QWidget* shapeGrid_;
    QWidget* colorGrid_;
    QButtonGroup* shapeGroup_;
    QButtonGroup* colorGroup_;
    std::array<AppearanceTile*, 8> shapeTiles_{};
    std::array<AppearanceTile*, 12> colorTiles_{};
};

}  // namespace MacHost
