#include "MacHost/Settings/LaunchAtLogin.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Desktop/DesktopEntry.hpp"
#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using LaunchAtLogin::State;

Platform::Paths withConfigHome(const fs::path& configHome) {
    return Platform::Paths(Platform::Paths::Source{
        .variable = [configHome](std::string_view name) -> std::optional<std::string> {
            if (name == "XDG_CONFIG_HOME") return configHome.string();
            return std::nullopt;
        },
        .passwordHome = [] { return std::optional<std::string>("/nonexistent-home"); },
    });
}

// The application's own autostart entry in a temporary configuration folder.
class LaunchAtLoginTests : public ::testing::Test {
protected:
    void writeEntry(const std::string& text) {
        fs::create_directories(entry().parent_path());
        testing::writeFile(entry(), text);
    }
    fs::path entry() const { return folder_.path() / "autostart" / "tolvi.desktop"; }

    testing::TemporaryFolder folder_;
    Platform::XdgAutostartLoginItem item_ = Platform::XdgAutostartLoginItem::standard(withConfigHome(folder_.path()));
};

TEST_F(LaunchAtLoginTests, SwitchingOnWritesTheEntryAndOffRemovesIt) {
    EXPECT_EQ(LaunchAtLogin::state(item_), State::off);
    LaunchAtLogin::set(item_, true);
    EXPECT_EQ(LaunchAtLogin::state(item_), State::on);
    EXPECT_TRUE(fs::is_regular_file(entry()));
    LaunchAtLogin::set(item_, false);
    EXPECT_EQ(LaunchAtLogin::state(item_), State::off);
    EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(LaunchAtLoginTests, EntriesNotOursOrHiddenReadAsOffAndSurviveSwitchingOff) {
    // Our own entry as switching on writes it, then hidden.
    LaunchAtLogin::set(item_, true);
    const std::string ours = testing::readFile(entry());
    for (const std::string& text : {std::string("[Desktop Entry]\nType=Application\nName=Tolvi\nExec=/usr/bin/other\n"),
                                    ours + "Hidden=true\n"}) {
        SCOPED_TRACE(text);
        writeEntry(text);
        EXPECT_EQ(LaunchAtLogin::state(item_), State::off);
        LaunchAtLogin::set(item_, false);
        EXPECT_EQ(testing::readFile(entry()), text);
        EXPECT_EQ(LaunchAtLogin::state(item_), State::off);
    }
}

TEST_F(LaunchAtLoginTests, SwitchingOnFailsClearlyWithTheStateUnchanged) {
    // A regular file where the configuration folder belongs: no user, root included, can make the
    // autostart folder inside it.
    const fs::path blocked = folder_.path() / "blocked";
    testing::writeFile(blocked, "a file");
    Platform::XdgAutostartLoginItem belowFile = Platform::XdgAutostartLoginItem::standard(withConfigHome(blocked));
    try {
        LaunchAtLogin::set(belowFile, true);
        ADD_FAILURE() << "no error";
    } catch (const Platform::SystemError& error) {
        EXPECT_EQ(error.errnoValue(), ENOTDIR);
    }
    EXPECT_EQ(LaunchAtLogin::state(belowFile), State::off);
    EXPECT_EQ(testing::readFile(blocked), "a file");

    // An executable path with a line feed would make the entry start something else: refused, and
    // the entry already there is kept.
    LaunchAtLogin::set(item_, true);
    const std::string before = testing::readFile(entry());
    Platform::XdgAutostartLoginItem lineFeed({.folder = folder_.path() / "autostart",
                                              .fileName = "tolvi.desktop",
                                              .name = "Tolvi",
                                              .executable = "/opt/tolvi/Tolvi\n/tmp/other"});
    try {
        LaunchAtLogin::set(lineFeed, true);
        ADD_FAILURE() << "no error";
    } catch (const Platform::DesktopEntryError& error) {
        EXPECT_NE(error.message().find("line break"), std::string::npos) << error.message();
    }
    EXPECT_EQ(testing::readFile(entry()), before);
    EXPECT_EQ(LaunchAtLogin::state(item_), State::on);
}

TEST(LaunchAtLoginStateTests, StatusNumbersMapToStates) {
    struct Case {
        std::int64_t status;
        State state;
    };
    for (const Case& c : std::vector<Case>{{0, State::off},
                                           {1, State::on},
                                           {2, State::awaitingApproval},
                                           {3, State::off},
                                           {7, State::off},
                                           {-1, State::off}}) {
        SCOPED_TRACE(c.status);
        Platform::ScriptedLoginItem item;
        item.currentStatus = c.status;
        EXPECT_EQ(LaunchAtLogin::state(item), c.state);
    }
}

TEST(LaunchAtLoginStateTests, ApprovalIsNoFailureAndTheServiceErrorComesThroughUnchanged) {
    Platform::ScriptedLoginItem item;
    item.statusAfterRegister = Platform::LoginItem::requiresApproval;
    LaunchAtLogin::set(item, true);
    EXPECT_EQ(LaunchAtLogin::state(item), State::awaitingApproval);

    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        const Platform::PlatformError refusal("SMAppServiceErrorDomain", 1, "Operation not permitted");
        (enabled ? item.registerFailure : item.unregisterFailure) = std::make_exception_ptr(refusal);
        try {
            LaunchAtLogin::set(item, enabled);
            ADD_FAILURE() << "no error";
        } catch (const Platform::PlatformError& error) {
            EXPECT_EQ(error.domain(), refusal.domain());
            EXPECT_EQ(error.code(), refusal.code());
            EXPECT_EQ(error.message(), refusal.message());
        }
        EXPECT_EQ(LaunchAtLogin::state(item), State::awaitingApproval);
    }
    EXPECT_EQ(item.requests, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace MacHost
