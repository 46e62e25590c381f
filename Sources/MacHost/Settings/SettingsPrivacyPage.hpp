#pragma once

// The privacy page of the settings window: whether the accessibility permission is granted (with
// the button that asks for it), whether the on-device model can be used, where the data stays, and
// then either the guide to granting the permission or the next steps. The views draw the state they
// are given (PrivacySettings.hpp computes what each row shows) and report what the user does through
// their actions; texts are looked up again at every setState. Main thread only.

#include "MacHost/Settings/PrivacySettings.hpp"
#include "MacHost/Settings/SettingsControls.hpp"
#include "MacHost/Settings/SettingsGeneralPage.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"

#include <QLabel>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QDrag;
class QShortcut;

namespace MacHost {

// A status line: a small symbol (9 points, unread) before a wrapping text (12 / regular / 18), 5
// apart, both in one colour.
class SettingsStatusLine : public QWidget {
public:
    explicit SettingsStatusLine(QWidget* parent = nullptr);

    void set(const std::string& symbol, const QString& text, const AdaptiveColor& color);

    SettingsSymbol& symbol() const { return *symbol_; }
    SettingsText& text() const { return *text_; }

private:
    SettingsSymbol* symbol_;
    SettingsText* text_;
};

// The application's icon that can be dragged, as a copy of the bundle's file address, into the
// system's permission list. A press alone does nothing.
class ApplicationDragView : public QLabel {
public:
    explicit ApplicationDragView(QUrl applicationUrl, QWidget* parent = nullptr);

    const QUrl& applicationUrl() const { return applicationUrl_; }
    // Keeps the icon; only the address dragged changes.
    void setApplicationUrl(QUrl url) { applicationUrl_ = std::move(url); }
    // The drag a movement with the button down starts: the file address, offered for copying only.
    QDrag* makeDrag();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QUrl applicationUrl_;
};

// The guide shown while the permission is missing: a heading, three numbered steps and, when the
// application lives in a bundle, the drag icon with its hint below a rule.
class PermissionGuide : public SettingsCallout {
public:
    explicit PermissionGuide(QWidget* parent = nullptr);

    void setState(const std::string& name, const std::optional<std::filesystem::path>& application);

    SettingsText& heading() const { return *heading_; }
    SettingsText& step(int index) const { return *steps_[index]; }
    SettingsStepNumber& stepNumber(int index) const { return *numbers_[index]; }
    // Null while there is no application bundle.
    ApplicationDragView* dragView() const { return drag_; }
    SettingsText& dragHintText() const { return *hint_; }
    QWidget& dragRow() const { return *dragRow_; }
    PanelRule& rule() const { return *rule_; }

private:
    SettingsText* heading_;
    SettingsText* steps_[3];
    SettingsStepNumber* numbers_[3];
    QWidget* ruleBox_;
    PanelRule* rule_;
    QWidget* dragRow_;
    ApplicationDragView* drag_ = nullptr;
    SettingsText* hint_;
};

class SettingsPrivacyPage : public SettingsScroll {
public:
    struct State {
        bool accessibilityGranted = false;
        std::optional<Intelligence::ModelAvailabilityIssue> modelIssue;
        LaunchAtLogin::State launch = LaunchAtLogin::State::off;
        // The application's name (guideName) and its bundle (guideApplication).
        std::string name = "Tolvi";
        std::optional<std::filesystem::path> application;
    };
    struct Actions {
        PermissionRequest permission;
        std::function<void()> openModelSettings;
        SettingsLaunchRow::Actions launch;
    };

    explicit SettingsPrivacyPage(Actions actions, QWidget* parent = nullptr);

    void setState(const State& state);

    SettingsPageHeader& header() const { return *header_; }
    SettingsRow& accessibilityRow() const { return *accessibilityRow_; }
    SettingsStatusLine& permissionStatus() const { return *permissionStatus_; }
    // The permission button while the permission is missing (prominent, the default) and while it
    // is granted (plain); one shows at a time, both ask for the permission.
    PanelActionButton& authorizeButton() const { return *authorize_; }
    PanelActionButton& manageButton() const { return *manage_; }
    // The permission button shown now.
    PanelActionButton& permissionButton() const { return authorize_->isHidden() ? *manage_ : *authorize_; }
    // Return and Enter in the window press "去授权…" while the permission is missing.
    QShortcut& defaultShortcut() const { return *returnKey_; }
    SettingsRow& modelRow() const { return *modelRow_; }
    SettingsStatusLine& modelStatus() const { return *modelStatus_; }
    PanelActionButton& modelButton() const { return *modelButton_; }
    SettingsRow& dataRow() const { return *dataRow_; }
    PermissionGuide& guide() const { return *guide_; }
    // The guide with the room above it; hidden while the permission is granted.
    QWidget& guideBox() const { return *guideBox_; }
    SettingsSectionTitle& nextStepsTitle() const { return *nextTitle_; }
    SettingsGroup& nextSteps() const { return *nextSteps_; }
    SettingsLaunchRow& launchRow() const { return *launch_; }
    SettingsWidgetsRow& widgetsRow() const { return *widgets_; }

private:
    Actions actions_;
    SettingsPageHeader* header_;
    SettingsRow* accessibilityRow_;
    SettingsStatusLine* permissionStatus_;
    PanelActionButton* authorize_;
    PanelActionButton* manage_;
    QShortcut* returnKey_;
    QShortcut* enterKey_;
    SettingsRow* modelRow_;
    SettingsStatusLine* modelStatus_;
    SettingsDetail* modelDetail_;
    PanelActionButton* modelButton_;
    SettingsRow* dataRow_;
    SettingsDetail* dataDetail_;
    QWidget* guideBox_;
    PermissionGuide* guide_;
    SettingsSectionTitle* nextTitle_;
    SettingsGroup* nextSteps_;
    SettingsLaunchRow* launch_;
    SettingsWidgetsRow* widgets_;
};

}  // namespace MacHost
