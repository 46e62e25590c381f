#include "MacHost/Settings/SettingsGeneralPage.hpp"

#include "Localization/Localized.hpp"
#include "Localization/PreferenceScope.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "Support/WidgetRender.hpp"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;
using Phase = AppUpdateStatus::Phase;

// 2026-03-05 05:07:00 UTC.
const Platform::Instant settingsGeneralPageLastCheck = Platform::Instant::fromUnix(1772687220);

TEST(SettingsGeneralPageTests, LaunchRowShowsTheStateItIsGiven) {
    struct Case {
        LaunchAtLogin::State state;
        const char* detail;
        AdaptiveColor color;
        bool on;
        bool loginItems;
    };
    const Case cases[] = {
        {LaunchAtLogin::State::off,
         "When off, open Tolvi yourself after restarting or logging in again, or nothing is recorded",
         DiagnosisInk::muted(), false, false},
        {LaunchAtLogin::State::on, "Tolvi opens when you log in to this computer", DiagnosisInk::muted(), true, false},
        {LaunchAtLogin::State::awaitingApproval, "Waiting for approval in Login Items in System Settings",
         DiagnosisInk::coral(), true, true},
    };
    PreferenceScope english(Language::english);
    SettingsLaunchRow row({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        row.setState(c.state);
        EXPECT_EQ(row.title().text(), QStringLiteral("Open at Login"));
        EXPECT_EQ(row.detailText().text(), QString::fromUtf8(c.detail));
        EXPECT_EQ(row.detailText().color(), c.color);
        EXPECT_EQ(row.toggle().isChecked(), c.on);
        EXPECT_EQ(row.toggle().accessibleName(), QStringLiteral("Open at Login"));
        EXPECT_EQ(row.toggle().accessibleDescription(), QString::fromUtf8(c.detail));
        EXPECT_EQ(!row.loginItemsButton().isHidden(), c.loginItems);
        EXPECT_EQ(row.loginItemsButton().text(), QStringLiteral("Open Login Items…"));
    }
}

TEST(SettingsGeneralPageTests, WidgetsRowNamesTheWidgetHostItsFileAndTheFiveWidgetsInEveryLanguage) {
    {
        PreferenceScope english(Language::english);
        SettingsWidgetsRow row;
        EXPECT_EQ(row.title().text(), QStringLiteral("Widgets"));
        EXPECT_EQ(row.detailText().text(),
                  QStringLiteral("Run TolviWidgets to put Today's timeline, Time allocation, Continuous visit length, "
                                 "Reasons for not entering and Focus on the desktop; it opens the widgets listed in "
                                 "~/.config/tolvi/widgets.json."));
    }
    // The program and the file are inserted as they are, never in a language's form of the product
    // name; the widgets are named as their own titles are in that language.
    for (const Language language : Language::allCases()) {
        PreferenceScope scope(language);
        SCOPED_TRACE(std::string(language.rawValue()));
        SettingsWidgetsRow row;
        const QString detail = row.detailText().text();
        EXPECT_TRUE(detail.contains(QStringLiteral("TolviWidgets"))) << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("~/.config/tolvi/widgets.json"))) << detail.toStdString();
        EXPECT_FALSE(detail.contains(QLatin1Char('%'))) << detail.toStdString();
        for (const char* widget : {"今日时间线", "投入去向", "连续访问长度", "未进入原因", "专注"}) {
            const QString name = QString::fromStdString(Localization::localized(widget));
            EXPECT_TRUE(detail.contains(name)) << name.toStdString() << " in " << detail.toStdString();
        }
    }
}

TEST(SettingsGeneralPageTests, TheLaunchSwitchAsksTheControllerAndShowsWhatItReadsBack) {
    std::vector<bool> asked;
    int loginItemsOpened = 0;
    SettingsLaunchRow row({[&](bool enabled) { asked.push_back(enabled); }, [&] { ++loginItemsOpened; }});
    row.setState(LaunchAtLogin::State::off);
    row.show();
    QTest::mouseClick(&row.toggle(), Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<bool>{true});
    // Nothing changes until the controller publishes what the system reports.
    EXPECT_FALSE(row.toggle().isChecked());
    row.setState(LaunchAtLogin::State::awaitingApproval);
    EXPECT_TRUE(row.toggle().isChecked());
    EXPECT_EQ(row.detailText().color(), DiagnosisInk::coral());
    QTest::mouseClick(&row.loginItemsButton(), Qt::LeftButton);
    EXPECT_EQ(loginItemsOpened, 1);
    QTest::mouseClick(&row.toggle(), Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(row.toggle().isChecked());
    row.setState(LaunchAtLogin::State::off);
    EXPECT_FALSE(row.toggle().isChecked());
    EXPECT_TRUE(row.loginItemsButton().isHidden());
}

TEST(SettingsGeneralPageTests, UpdateRowShowsOneControlByBuildAndPhase) {
    int checks = 0;
    int restarts = 0;
    SettingsUpdateRow row({[&] { ++checks; }, [&] { ++restarts; }});
    row.show();
    EXPECT_EQ(row.objectName(), QStringLiteral("tolvi.settings.update"));

    row.setState({false, "1.4.0 (57)", {Phase::ready, "1.5.0", std::nullopt, std::nullopt}}, "UTC");
    EXPECT_TRUE(row.control()->isHidden());

    row.setState({true, "1.4.0", {Phase::ready, "1.5.0", std::nullopt, std::nullopt}}, "UTC");
    EXPECT_FALSE(row.control()->isHidden());
    EXPECT_FALSE(row.restartButton().isHidden());
    EXPECT_TRUE(row.restartButton().prominent());
    EXPECT_TRUE(row.checkButton().isHidden());
    QTest::mouseClick(&row.restartButton(), Qt::LeftButton);
    EXPECT_EQ(restarts, 1);

    row.setState({true, "1.4.0", {Phase::checking, std::nullopt, std::nullopt, std::nullopt}}, "UTC");
    EXPECT_TRUE(row.restartButton().isHidden());
    EXPECT_FALSE(row.checkButton().isHidden());
    EXPECT_FALSE(row.checkButton().isEnabled());
    QTest::mouseClick(&row.checkButton(), Qt::LeftButton);
    EXPECT_EQ(checks, 0);

    row.setState({true, "1.4.0", {Phase::failed, std::nullopt, settingsGeneralPageLastCheck, "Feed unreachable"}}, "UTC");
    EXPECT_TRUE(row.checkButton().isEnabled());
    EXPECT_EQ(row.detailText().color(), DiagnosisInk::coral());
    EXPECT_EQ(row.detailText().text().count(QLatin1Char('\n')), 3);
    QTest::mouseClick(&row.checkButton(), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
}

TEST(SettingsGeneralPageTests, LanguagePickerOffersTheSystemItemASeparatorAndEveryLanguage) {
    PreferenceScope chinese(Language::simplifiedChinese);
    std::vector<std::optional<Language>> picked;
    SettingsGeneralPage page({.pickLanguage = [&](std::optional<Language> language) { picked.push_back(language); },
                              .launch = {},
                              .update = {}});
    SettingsGeneralPage::State state;
    state.systemLanguage = Language::english;
    page.setState(state);
    QComboBox& picker = page.languagePicker();
    ASSERT_EQ(picker.count(), 1 + 1 + 17);
    EXPECT_EQ(picker.itemText(0), QStringLiteral("跟随系统 · English"));
    EXPECT_EQ(picker.currentIndex(), 0);
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("更改显示语言"));
    EXPECT_EQ(picker.itemText(2), QStringLiteral("English"));
    EXPECT_EQ(picker.itemText(18), QStringLiteral("Tiếng Việt"));

    state.language = Language::japanese;
    page.setState(state);
    EXPECT_EQ(picker.currentText(), QStringLiteral("日本語"));
    // Showing a state picks nothing.
    EXPECT_TRUE(picked.empty());

    Q_EMIT picker.activated(picker.findText(QStringLiteral("Deutsch")));
    Q_EMIT picker.activated(0);
    // The separator and an item of no interface language pick nothing.
    Q_EMIT picker.activated(1);
    picker.addItem(QStringLiteral("Klingon"), QStringLiteral("tlh"));
    Q_EMIT picker.activated(picker.count() - 1);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], Language::german);
    EXPECT_EQ(picked[1], std::nullopt);

    // A new interface language names the system item in its words; the choice stays shown.
    PreferenceScope english(Language::english);
    state.language = Language::german;
    page.setState(state);
    ASSERT_EQ(picker.count(), 1 + 1 + 17);
    EXPECT_EQ(picker.itemText(0), QStringLiteral("System Default · English"));
    EXPECT_EQ(picker.currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Change display language"));
}

TEST(SettingsGeneralPageTests, FailuresShowAboveTheCardOnlyWhilePresent) {
    PreferenceScope english(Language::english);
    SettingsGeneralPage page({});
    SettingsGeneralPage::State state;
    page.setState(state);
    EXPECT_TRUE(page.settingsFailure().parentWidget()->isHidden());
    EXPECT_TRUE(page.widgetFailure().parentWidget()->isHidden());
    EXPECT_EQ(page.header().title().text(), QStringLiteral("General"));
    EXPECT_TRUE(page.header().subtitle().isHidden());

    state.settingsFailure = "The settings could not be saved.";
    state.widgetFailure = "The widget snapshot could not be written.";
    page.setState(state);
    EXPECT_FALSE(page.settingsFailure().parentWidget()->isHidden());
    EXPECT_EQ(page.settingsFailure().text(), QStringLiteral("The settings could not be saved."));
    EXPECT_EQ(page.settingsFailure().color(), DiagnosisInk::coral());
    EXPECT_EQ(page.widgetFailure().color(), DiagnosisInk::muted());
    EXPECT_FALSE(page.widgetFailure().parentWidget()->isHidden());

    state.settingsFailure.reset();
    page.setState(state);
    EXPECT_TRUE(page.settingsFailure().parentWidget()->isHidden());
    EXPECT_FALSE(page.widgetFailure().parentWidget()->isHidden());
}

// The general page in a window's colours, light or dark.
std::unique_ptr<QWidget> generalSheet(bool dark, const SettingsGeneralPage::State& state) {
    auto page = std::make_unique<SettingsGeneralPage>(SettingsGeneralPage::Actions{});
    PanelStyle::forceDark(*page, dark);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, DiagnosisInk::window().resolve(dark));
    palette.setColor(QPalette::Base, dark ? QColor(0x3A, 0x3A, 0x3C) : Qt::white);
    palette.setColor(QPalette::WindowText, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::Text, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::ButtonText, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::Button, dark ? QColor(0x3A, 0x3A, 0x3C) : Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    page->setState(state);
    page->resize(584, 620);
    return page;
}

TEST(SettingsGeneralPageTests, GeneralPageRenders) {
    SettingsGeneralPage::State local;
    local.update = {false, "1.4.0 (57)", {}};
    local.launch = LaunchAtLogin::State::on;
    SettingsGeneralPage::State ready;
    ready.language = Language::english;
    ready.update = {true, "1.4.0", {Phase::ready, "1.5.0", settingsGeneralPageLastCheck, std::nullopt}};
    ready.launch = LaunchAtLogin::State::awaitingApproval;
    ready.widgetFailure = "The widget snapshot could not be written.";
    for (Language language : {Language::english, Language::simplifiedChinese}) {
        for (bool dark : {false, true}) {
            for (const auto& [name, state] : {std::pair{"local", &local}, std::pair{"ready", &ready}}) {
                const std::string file = std::string("SettingsGeneralPage.") + name + (dark ? ".dark" : ".light");
                const ::Testing::WidgetRender render =
                    ::Testing::renderWidget("MacHost", file, language, [&] { return generalSheet(dark, *state); });
                EXPECT_TRUE(render.complete()) << file << ": " << render.problems();
            }
        }
    }
}

}  // namespace
}  // namespace MacHost
