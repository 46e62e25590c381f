#include "MacHost/Shell/ShellMenus.hpp"

#include "Localization/PreferenceScope.hpp"
#include "Localization/Term.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Updates/ScriptedUpdateFramework.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Localization::Language;

std::string product(Language language) {
    return std::string(Localization::Term(Localization::Term::product).name(language));
}

struct Updater {
    explicit Updater(bool distribution)
        : updater(bundle(distribution), framework, std::make_shared<Platform::VirtualClock>()) {}

    static Platform::BundleInfo bundle(bool distribution) {
        auto info = nlohmann::json::object();
        info["CFBundleShortVersionString"] = "1.4.0";
        info["CFBundleVersion"] = "57";
        info["TolviDistributionBuild"] = distribution;
        return Platform::BundleInfo::fromJson(info);
    }

    std::shared_ptr<Platform::ScriptedUpdateFramework> framework =
        std::make_shared<Platform::ScriptedUpdateFramework>();
    AppUpdater updater;
};

std::vector<std::string> titles(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.separator ? "-" : entry.title);
    return result;
}

TEST(ShellMenusTests, StatusMenuOffersWhatTheUpdaterCanDo) {
    PreferenceScope chinese(Language::simplifiedChinese);
    const std::string quit = "退出" + product(Language::simplifiedChinese);

    Updater local(false);
    local.updater.start();
    auto entries = statusMenuEntries(local.updater);
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"设置…", "检查更新…", "-", quit}));
    EXPECT_EQ(entries[0].shortcut, "Ctrl+,");
    EXPECT_EQ(entries[0].command, MenuCommand::settings);
    EXPECT_FALSE(entries[1].enabled) << "a local build cannot check for updates";
    EXPECT_EQ(entries[3].shortcut, "Ctrl+Q");
    EXPECT_EQ(entries[3].command, MenuCommand::quit);

    Updater distribution(true);
    EXPECT_FALSE(statusMenuEntries(distribution.updater)[1].enabled) << "no controller before the start";
    distribution.updater.start();
    entries = statusMenuEntries(distribution.updater);
    EXPECT_EQ(entries[1].command, MenuCommand::checkForUpdates);
    EXPECT_TRUE(entries[1].enabled);
    distribution.framework->script().canCheck = false;
    EXPECT_FALSE(statusMenuEntries(distribution.updater)[1].enabled) << "a check already runs";

    distribution.framework->userDriver().willShowUpdate(Platform::UpdateItem{"1.5.0", "60"},
                                                        Platform::UpdateStage::downloaded);
    ASSERT_EQ(distribution.updater.status().phase, AppUpdateStatus::Phase::ready);
    entries = statusMenuEntries(distribution.updater);
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"设置…", "重启以更新", "-", quit}));
    EXPECT_EQ(entries[1].command, MenuCommand::restartToUpdate);
    EXPECT_TRUE(entries[1].enabled);
    EXPECT_TRUE(entries[1].shortcut.empty());
}

TEST(ShellMenusTests, MainMenuTitlesAndKeysInBothLanguages) {
    struct Case {
        Language language;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases{
        {Language::simplifiedChinese,
         {"设置…", "-", "退出" + product(Language::simplifiedChinese), "拷贝", "全选", "关闭"}},
        {Language::english, {"Settings…", "-", "Quit Tolvi", "Copy", "Select All", "Close"}},
    };
    for (const auto& c : cases) {
        PreferenceScope scope(c.language);
        const auto entries = mainMenuEntries();
        EXPECT_EQ(titles(entries), c.titles);
        std::vector<std::string> keys;
        for (const auto& entry : entries) keys.push_back(entry.shortcut);
        EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl+,", "", "Ctrl+Q", "Ctrl+C", "Ctrl+A", "Ctrl+W"}));
    }
    PreferenceScope english(Language::english);
    const auto entries = mainMenuEntries();
    EXPECT_EQ(entries[3].menu, "Edit");
    EXPECT_EQ(entries[5].menu, "Window");
    EXPECT_EQ(entries[0].menu, "");
}

TEST(ShellMenusTests, WindowCommandsAreRetitledWithoutPilingUpAndRunTheirCommand) {
    QWidget window;
    std::vector<MenuCommand> ran;
    {
        PreferenceScope chinese(Language::simplifiedChinese);
        installWindowCommands(window, [&](MenuCommand c) { ran.push_back(c); });
    }
    PreferenceScope english(Language::english);
    const auto added = installWindowCommands(window, [&](MenuCommand c) { ran.push_back(c); });
    ASSERT_EQ(added.size(), 5U);
    int commands = 0;
    for (QAction* action : window.actions()) {
        if (action->property("tolviWindowCommand").toBool()) ++commands;
    }
    EXPECT_EQ(commands, 5) << "a language change replaces the actions";
    EXPECT_EQ(added[0]->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(added[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));

    added[4]->trigger();
    added[0]->trigger();
    added[1]->trigger();
    EXPECT_EQ(ran, (std::vector<MenuCommand>{MenuCommand::close, MenuCommand::settings, MenuCommand::quit}));
}

TEST(ShellMenusTests, SelectAllGoesToTheFocusedField) {
    PreferenceScope english(Language::english);
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("deep work"), &window);
    std::vector<MenuCommand> ran;
    const auto added = installWindowCommands(window, [&](MenuCommand c) { ran.push_back(c); });
    window.show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->deselect();
    added[3]->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("deep work"));
    EXPECT_TRUE(ran.empty()) << "edit commands never reach the shell";
}

TEST(ShellMenusTests, FillMenuBuildsItemsThatRunTheirCommand) {
    PreferenceScope english(Language::english);
    Updater local(false);
    QMenu menu;
    menu.addAction(QStringLiteral("stale"));
    std::vector<MenuCommand> ran;
    fillMenu(menu, statusMenuEntries(local.updater), [&](MenuCommand c) { ran.push_back(c); });
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Quit Tolvi"));
    actions[3]->trigger();
    actions[0]->trigger();
    EXPECT_EQ(ran, (std::vector<MenuCommand>{MenuCommand::quit, MenuCommand::settings}));
}

}  // namespace
}  // namespace MacHost
