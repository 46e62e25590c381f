#include "MacHost/Settings/SettingsPrivacyPage.hpp"

#include "Localization/PreferenceScope.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "Support/WidgetRender.hpp"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPalette>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Intelligence::ModelAvailabilityIssue;
using Localization::Language;

// A privacy page whose actions are written down in order.
struct RecordedPage {
    RecordedPage()
        : page({.permission = {[this] { calls.push_back("request"); },
                               [this](std::string_view anchor) { calls.push_back("open " + std::string(anchor)); }},
                .openModelSettings = [this] { calls.push_back("model settings"); },
                .launch = {[this](bool on) { calls.push_back(on ? "launch on" : "launch off"); }, {}}}) {}

    std::vector<std::string> calls;
    SettingsPrivacyPage page;
};

TEST(SettingsPrivacyPageTests, GrantAndModelIssueDecideStatusButtonAndWhatFollowsTheCard) {
    struct Case {
        const char* name;
        bool granted;
        std::optional<ModelAvailabilityIssue> issue;
        const char* status;
        AdaptiveColor color;
        const char* symbol;
        const char* button;
        const char* buttonName;
        const char* modelStatus;
        AdaptiveColor modelColor;
        bool modelButton;
    };
    const Case cases[] = {
        {"missing, model fine", false, std::nullopt, "未授权", DiagnosisInk::coral(), "exclamationmark.triangle.fill",
         "去授权…", "去授权辅助功能", "正常", DiagnosisInk::progress(), false},
        {"missing, model not enabled", false, ModelAvailabilityIssue::notEnabled, "未授权", DiagnosisInk::coral(),
         "exclamationmark.triangle.fill", "去授权…", "去授权辅助功能", "端侧模型尚未开启",
         DiagnosisInk::coral(), true},
        {"granted, model fine", true, std::nullopt, "已授权", DiagnosisInk::progress(), "checkmark", "管理…",
         "管理辅助功能", "正常", DiagnosisInk::progress(), false},
        {"granted, model not ready", true, ModelAvailabilityIssue::notReady, "已授权", DiagnosisInk::progress(),
         "checkmark", "管理…", "管理辅助功能", "本地模型尚未就绪", DiagnosisInk::coral(), true},
    };
    PreferenceScope chinese(Language::simplifiedChinese);
    RecordedPage recorded;
    SettingsPrivacyPage& page = recorded.page;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.setState({c.granted, c.issue, LaunchAtLogin::State::on, "Tolvi", std::nullopt});
        EXPECT_EQ(page.accessibilityRow().title().text(), QStringLiteral("辅助功能 · 必选"));
        EXPECT_EQ(page.permissionStatus().text().text(), QString::fromUtf8(c.status));
        EXPECT_EQ(page.permissionStatus().text().color(), c.color);
        EXPECT_EQ(page.permissionStatus().symbol().name(), c.symbol);
        EXPECT_EQ(page.permissionStatus().symbol().color(), c.color);
        EXPECT_EQ(page.permissionButton().text(), QString::fromUtf8(c.button));
        EXPECT_EQ(page.permissionButton().accessibleName(), QString::fromUtf8(c.buttonName));
        EXPECT_EQ(page.permissionButton().prominent(), !c.granted);
        EXPECT_EQ(page.authorizeButton().isHidden(), c.granted);
        EXPECT_EQ(page.manageButton().isHidden(), !c.granted);
        EXPECT_EQ(page.defaultShortcut().isEnabled(), !c.granted);
        EXPECT_EQ(page.guideBox().isHidden(), c.granted);
        EXPECT_EQ(page.nextStepsTitle().isHidden(), !c.granted);
        EXPECT_EQ(page.nextSteps().isHidden(), !c.granted);
        // A model that is not turned on also says where its setting lives.
        const QString modelText = page.modelStatus().text().text();
        EXPECT_TRUE(modelText.startsWith(QString::fromUtf8(c.modelStatus))) << modelText.toStdString();
        EXPECT_EQ(modelText.contains(QStringLiteral("language-model.json")),
                  c.issue == ModelAvailabilityIssue::notEnabled)
            << modelText.toStdString();
        EXPECT_EQ(page.modelStatus().text().color(), c.modelColor);
        EXPECT_EQ(page.modelButton().isHidden(), !c.modelButton);
    }
    EXPECT_EQ(page.nextStepsTitle().title().text(), QStringLiteral("下一步"));
    EXPECT_TRUE(page.nextStepsTitle().description().isHidden());
    EXPECT_TRUE(page.launchRow().toggle().isChecked());
    EXPECT_EQ(page.widgetsRow().title().text(), QStringLiteral("小组件"));
}

TEST(SettingsPrivacyPageTests, EitherPermissionButtonAsksThenOpensTheListAndReturnOnlyWhileMissing) {
    RecordedPage recorded;
    SettingsPrivacyPage& page = recorded.page;
    page.setState({false, std::nullopt, LaunchAtLogin::State::off, "Tolvi", std::nullopt});
    page.resize(600, 700);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QTest::keyClick(&page, Qt::Key_Return);
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"request", "open Privacy_Accessibility"}));

    recorded.calls.clear();
    page.setState({true, std::nullopt, LaunchAtLogin::State::off, "Tolvi", std::nullopt});
    QTest::keyClick(&page, Qt::Key_Return);
    EXPECT_TRUE(recorded.calls.empty());
    QTest::mouseClick(&page.manageButton(), Qt::LeftButton);
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"request", "open Privacy_Accessibility"}));

    recorded.calls.clear();
    page.setState({true, ModelAvailabilityIssue::notEligible, LaunchAtLogin::State::off, "Tolvi", std::nullopt});
    QTest::mouseClick(&page.modelButton(), Qt::LeftButton);
    QTest::mouseClick(&page.launchRow().toggle(), Qt::LeftButton);
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"model settings", "launch on"}));
}

TEST(SettingsPrivacyPageTests, GuideQuotesTheButtonAndStatusAndOffersTheBundleOnlyWhenThereIsOne) {
    PreferenceScope english(Language::english);
    RecordedPage recorded;
    SettingsPrivacyPage& page = recorded.page;
    page.setState({false, std::nullopt, LaunchAtLogin::State::off, "Tolvi", std::nullopt});
    PermissionGuide& guide = page.guide();
    EXPECT_EQ(guide.heading().text(), QStringLiteral("Recording starts after permissions are granted"));
    EXPECT_EQ(guide.step(0).text(), QStringLiteral("Click “Authorize…” to switch on the desktop’s accessibility (AT-SPI)."));
    EXPECT_EQ(guide.step(1).text(), QStringLiteral("Applications that were already open may need a restart before Tolvi can read their windows."));
    EXPECT_EQ(guide.step(2).text(), QStringLiteral("Within a few seconds this page shows “Authorized”, and recording starts."));
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(guide.stepNumber(index).text(), QString::number(index + 1));
    }
    EXPECT_EQ(guide.dragView(), nullptr);
    EXPECT_TRUE(guide.dragRow().isHidden());
    EXPECT_TRUE(guide.rule().parentWidget()->isHidden());

    page.setState({false, std::nullopt, LaunchAtLogin::State::off, "Tolvi Beta", "/Applications/Tolvi.app"});
    ApplicationDragView* drag = guide.dragView();
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(guide.dragRow().isHidden());
    EXPECT_EQ(drag->size(), QSize(36, 36));
    EXPECT_EQ(drag->accessibleName(), QStringLiteral("Drag Tolvi Beta into the permission list in System Settings"));
    EXPECT_EQ(drag->toolTip(), drag->accessibleName());
    EXPECT_EQ(guide.dragHintText().text(),
              QStringLiteral("Tolvi Beta isn’t in the list? Drag this icon into it, or add it with the + button below "
                             "the list."));
    {
        // (The view owns its drags; this one goes before the view does.)
        std::unique_ptr<QDrag> made(drag->makeDrag());
        ASSERT_NE(made->mimeData(), nullptr);
        EXPECT_EQ(made->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/Applications/Tolvi.app"))});
    }

    // A later state moves the address, not the view.
    page.setState({false, std::nullopt, LaunchAtLogin::State::off, "Tolvi Beta", "/Users/me/Tolvi.app"});
    EXPECT_EQ(guide.dragView(), drag);
    EXPECT_EQ(drag->applicationUrl(), QUrl::fromLocalFile(QStringLiteral("/Users/me/Tolvi.app")));
    page.setState({false, std::nullopt, LaunchAtLogin::State::off, "Tolvi", "/usr/lib/tolvi"});
    EXPECT_EQ(guide.dragView(), nullptr);
    EXPECT_TRUE(guide.dragRow().isHidden());
}

// The privacy page in a window's colours, light or dark.
std::unique_ptr<QWidget> privacySheet(bool dark, const SettingsPrivacyPage::State& state) {
    auto page = std::make_unique<SettingsPrivacyPage>(SettingsPrivacyPage::Actions{});
    PanelStyle::forceDark(*page, dark);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, DiagnosisInk::window().resolve(dark));
    palette.setColor(QPalette::Base, dark ? QColor(0x3A, 0x3A, 0x3C) : Qt::white);
    palette.setColor(QPalette::WindowText, PanelInk::primary().resolve(dark));
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    page->setState(state);
    page->resize(584, 760);
    return page;
}

TEST(SettingsPrivacyPageTests, PrivacyPageRenders) {
    const SettingsPrivacyPage::State missing{false, std::nullopt, LaunchAtLogin::State::off, "Tolvi", std::nullopt};
    const SettingsPrivacyPage::State granted{true, ModelAvailabilityIssue::notEnabled, LaunchAtLogin::State::on,
                                             "Tolvi", std::nullopt};
    for (Language language : {Language::english, Language::simplifiedChinese}) {
        for (bool dark : {false, true}) {
            for (const auto& [name, state] : {std::pair{"missing", &missing}, std::pair{"granted", &granted}}) {
                const std::string file = std::string("SettingsPrivacyPage.") + name + (dark ? ".dark" : ".light");
                const ::Testing::WidgetRender render =
                    ::Testing::renderWidget("MacHost", file, language, [&] { return privacySheet(dark, *state); });
                EXPECT_TRUE(render.complete()) << file << ": " << render.problems();
            }
        }
    }
}

}  // namespace
}  // namespace MacHost
