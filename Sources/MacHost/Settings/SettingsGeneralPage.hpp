#pragma once

// The general page of the settings window and the rows it shares with the privacy page: the
// interface language, launch at login, how to add the widgets and software updates. The views draw
// the state they are given (GeneralSettings.hpp computes what each row shows) and report what the
// user does through their actions; texts are looked up again at every setState. Main thread only.

#include "Localization/Language.hpp"
#include "MacHost/Settings/GeneralSettings.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QComboBox;

namespace MacHost {

// The colour of a tone in the review palette.
const AdaptiveColor& toneColor(SettingsTone tone);

// A small on/off switch that never turns by itself: a click reports the value asked for, and the
// switch shows only what its owner sets.
class SettingsSwitch : public QAbstractButton {
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);

    // Called with the value a click asks for.
    void onRequest(std::function<void(bool)> request) { request_ = std::move(request); }

    QSize sizeHint() const override { return {26, 15}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void(bool)> request_;
};

// The launch-at-login row: its detail by state, the switch (on while on or awaiting approval) and,
// while awaiting approval, the button that opens the login items.
class SettingsLaunchRow : public SettingsRow {
public:
    struct Actions {
        std::function<void(bool)> setLaunchAtLogin;
        std::function<void()> openLoginItems;
    };

    explicit SettingsLaunchRow(Actions actions, QWidget* parent = nullptr);

    void setState(LaunchAtLogin::State state);

    SettingsDetail& detailText() const { return *detail_; }
    SettingsSwitch& toggle() const { return *switch_; }
    PanelActionButton& loginItemsButton() const { return *loginItems_; }

private:
    Actions actions_;
    SettingsDetail* detail_;
    SettingsSwitch* switch_;
    PanelActionButton* loginItems_;
};

// How to put the desktop widgets on this desktop (the widget host program and its settings file); no
// control.
class SettingsWidgetsRow : public SettingsRow {
public:
    explicit SettingsWidgetsRow(QWidget* parent = nullptr);

    // Looks its texts up again.
    void retranslate();

    SettingsDetail& detailText() const { return *detail_; }

private:
    SettingsDetail* detail_;
};

// Software updates: the detail and "Restart to Update" or "Check for Updates…" (none in a local
// build). Its object name is "tolvi.settings.update".
class SettingsUpdateRow : public SettingsRow {
public:
    struct Actions {
        std::function<void()> check;
        std::function<void()> restart;
    };

    explicit SettingsUpdateRow(Actions actions, QWidget* parent = nullptr);

    // `timeZone` names the zone the last check's date is shown in.
    void setState(const UpdateRowInput& input, std::string_view timeZone);

    SettingsDetail& detailText() const { return *detail_; }
    PanelActionButton& restartButton() const { return *restart_; }
    PanelActionButton& checkButton() const { return *check_; }

private:
    Actions actions_;
    SettingsDetail* detail_;
    PanelActionButton* restart_;
    PanelActionButton* check_;
};

// The general page: its header, the last failures to save the settings and to publish the widgets,
// and one card of the language, launch, widgets and update rows.
class SettingsGeneralPage : public SettingsScroll {
public:
    struct State {
        std::optional<Localization::Language> language;  // none: follow the system
        Localization::Language systemLanguage = Localization::Language::english;
        std::optional<std::string> settingsFailure;
        std::optional<std::string> widgetFailure;
        LaunchAtLogin::State launch = LaunchAtLogin::State::off;
        UpdateRowInput update;
        std::string timeZone = "UTC";
    };
    struct Actions {
        // A language the user picked (none: the system item).
        std::function<void(std::optional<Localization::Language>)> pickLanguage;
        SettingsLaunchRow::Actions launch;
        SettingsUpdateRow::Actions update;
    };

    explicit SettingsGeneralPage(Actions actions, QWidget* parent = nullptr);

    void setState(const State& state);

    SettingsPageHeader& header() const { return *header_; }
    SettingsDetail& settingsFailure() const { return *settingsFailure_; }
    SettingsDetail& widgetFailure() const { return *widgetFailure_; }
    SettingsRow& languageRow() const { return *languageRow_; }
    QComboBox& languagePicker() const { return *picker_; }
    SettingsLaunchRow& launchRow() const { return *launch_; }
    SettingsWidgetsRow& widgetsRow() const { return *widgets_; }
    SettingsUpdateRow& updateRow() const { return *update_; }

private:
    void fillPicker(const State& state);

    Actions actions_;
    SettingsPageHeader* header_;
    SettingsDetail* settingsFailure_;
    SettingsDetail* widgetFailure_;
    SettingsRow* languageRow_;
    SettingsDetail* languageDetail_;
    QComboBox* picker_;
    SettingsLaunchRow* launch_;
    SettingsWidgetsRow* widgets_;
    SettingsUpdateRow* update_;
};

}  // namespace MacHost
