#pragma once

// The settings window's surface: the sidebar with its close button, the five pages in two groups and
// the installed version at its foot, a hairline, and the page area with the permission banner over
// every page but the privacy page. The views show the controller's published state at every change
// and write only the page shown. Main thread only.

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/Settings/SettingsPage.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QAbstractButton>
#include <QKeySequence>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QShortcut;
class QVBoxLayout;

namespace MacHost {

class PanelMascot;
class SettingsSymbol;
class SettingsText;
class SettingsDetail;

// The round red close button of the settings window: 12 × 12 with 6 around it, all of which takes
// clicks; the cross shows only under the pointer. A click always calls the action.
class SettingsCloseButton : public QAbstractButton {
public:
    explicit SettingsCloseButton(std::function<void()> action, QWidget* parent = nullptr);

    bool hovering() const { return hovering_; }
    // Whether the cross is drawn now.
    bool showsGlyph() const { return hovering_; }
    // Looks its texts up again.
    void retranslate();

    QSize sizeHint() const override { return {24, 24}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> action_;
    bool hovering_ = false;
};

// One page in the sidebar: its symbol (with a coral dot while `badge`), its title, the chosen look.
// Checked while chosen; its accessible description carries "未授权" while badged.
class SettingsSidebarItem : public QAbstractButton {
public:
    explicit SettingsSidebarItem(SettingsPage page, QWidget* parent = nullptr);

    SettingsPage page() const { return page_; }
    void setState(bool chosen, bool badge);
    bool chosen() const { return chosen_; }
    bool badge() const { return badge_; }
    bool hovering() const { return hovering_; }
    // The accessible value: "未授权" localized while badged, else empty.
    QString accessibleValue() const;
    // The fill drawn now: card while chosen or pressed, the track at half opacity while hovered,
    // else none.
    std::optional<AdaptiveColor> fill() const;
    void retranslate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SettingsPage page_;
    bool chosen_ = false;
    bool badge_ = false;
    bool hovering_ = false;
};

// The keys that choose a page in the settings window: Ctrl and the page's digit.
QKeySequence sidebarShortcut(SettingsPage page);

// The help text of a sidebar item: "%1$@（%2$@）" with the localized title and the page's keys as the
// desktop writes them.
QString sidebarHelp(SettingsPage page);

// A group heading of the sidebar: the title upper-cased in the interface language, in the fixed-width
// system font at 10, semibold, 0.6 apart, faint; read as a heading. Without a title, 10 of space.
class SettingsSidebarHeading : public QWidget {
public:
    explicit SettingsSidebarHeading(std::optional<std::string> title, QWidget* parent = nullptr);
    void setTitle(std::optional<std::string> title);
    const QString& text() const { return text_; }
    SettingsText& label() const { return *label_; }

private:
    std::optional<std::string> title_;
    QString text_;
    SettingsText* label_;
};

// The sidebar: the close button, the page list under its headings, and the footer with the
// installed version beside a small mascot (hidden while the version is empty). 216 wide.
class SettingsSidebar : public QWidget {
public:
    struct State {
        SettingsPage page = SettingsPage::review;
        bool accessibilityGranted = false;
        AppTheme theme;
        std::string currentVersion;
        std::string installedLabel;
    };

    SettingsSidebar(std::function<void(SettingsPage)> select, std::function<void()> close, QWidget* parent = nullptr);

    void setState(const State& state);
    void retranslate();

    SettingsCloseButton& closeButton() const { return *close_; }
    SettingsSidebarItem& item(SettingsPage page) const { return *items_.at(static_cast<std::size_t>(page)); }
    const std::vector<SettingsSidebarHeading*>& headings() const { return headings_; }
    QWidget& list() const { return *list_; }
    QWidget& footer() const { return *footer_; }
    PanelMascot& footerMascot() const { return *footerMascot_; }
    SettingsText& footerLabel() const { return *footerLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(SettingsPage)> select_;
    SettingsCloseButton* close_;
    QWidget* list_;
    std::vector<SettingsSidebarHeading*> headings_;
    std::array<SettingsSidebarItem*, 5> items_{};
    QWidget* footer_;
    PanelMascot* footerMascot_;
    SettingsText* footerLabel_;
    State state_;
};

// Asks for the accessibility permission above the pages: the coral triangle, the two texts and
// "去授权…", whose click calls `authorize`. Its object name is "tolvi.settings.permissionBanner".
class PermissionBanner : public QWidget {
public:
    explicit PermissionBanner(std::function<void()> authorize, QWidget* parent = nullptr);
    void retranslate();

    SettingsText& title() const { return *title_; }
    SettingsDetail& detail() const { return *detail_; }
    PanelActionButton& button() const { return *button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SettingsText* title_;
    SettingsDetail* detail_;
    PanelActionButton* button_;
};

// The page area: the banner (while the permission is missing and the page is not privacy) over the
// page's view. A new page replaces the view (made afresh by `Pages`); the same page keeps it.
class SettingsPanel : public QWidget {
public:
    // Makes the view of a page; none leaves the area empty.
    using Pages = std::function<std::unique_ptr<QWidget>(SettingsPage)>;

    SettingsPanel(Pages pages, std::function<void()> authorize, QWidget* parent = nullptr);

    void setState(SettingsPage page, bool accessibilityGranted);
    void retranslate() { banner_->retranslate(); }

    PermissionBanner& banner() const { return *banner_; }
    // The page's view, while there is one.
    QWidget* page() const { return view_; }
    std::optional<SettingsPage> shownPage() const { return shown_; }

private:
    Pages pages_;
    QWidget* bannerBox_;
    PermissionBanner* banner_;
    QVBoxLayout* column_;
    QWidget* view_ = nullptr;
    std::optional<SettingsPage> shown_;
};

// The whole surface, fixed at 800 × 620: the sidebar, a hairline and the page area, on the window
// colour in a rounded rectangle of radius 12 (1 inside its edge). Ctrl+1 to Ctrl+5 choose the pages.
// It follows `controller` until it goes (holding it weakly) and asks it to check the permission
// when first shown.
class SettingsSurface : public QWidget {
public:
    SettingsSurface(std::shared_ptr<AppController> controller, SettingsPanel::Pages pages, std::function<void()> close,
                    QWidget* parent = nullptr);
    ~SettingsSurface() override;

    // Shows the controller's state now, texts looked up again.
    void refresh();

    SettingsSidebar& sidebar() const { return *sidebar_; }
    SettingsPanel& panel() const { return *panel_; }
    const std::array<QShortcut*, 5>& shortcuts() const { return shortcuts_; }

    QSize sizeHint() const override { return {width, height}; }

    static constexpr int width = 800;
    static constexpr int height = 620;
    static constexpr double radius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void select(SettingsPage page);
    void applyTint();

    std::weak_ptr<AppController> controller_;
    std::vector<std::function<void()>> stops_;
    SettingsSidebar* sidebar_;
    SettingsPanel* panel_;
    std::array<QShortcut*, 5> shortcuts_{};
};

}  // namespace MacHost
