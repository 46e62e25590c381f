// The settings window as a screen reader and a keyboard user meet it, on a real desktop
// (Tests/Support/DesktopSession): the window walked over AT-SPI through the accessibility layer,
// keys typed with xdotool. The window is the fixture of Tests/Fixtures/SettingsWindowFixture on its
// activity page, whose link opener writes down every URL it is handed. Every wait is bounded and
// polled.

#include "Support/AccessibleTree.hpp"
#include "Support/AtspiDesktopTest.hpp"
#include "Support/DesktopSession.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using Platform::AccessibilityElement;
using ::Testing::AccessibleNode;
using ::Testing::DesktopSession;

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The push button named (or described) `name` among `nodes`.
const AccessibleNode* buttonNamed(const std::vector<AccessibleNode>& nodes, const std::string& name) {
    for (const AccessibleNode& node : nodes)
        if (node.role == "AXButton" && (node.title == name || node.description == name)) return &node;
    return nullptr;
}

class SettingsDesktopTests : public ::Testing::AtspiDesktopTest {
protected:
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder = fs::temp_directory_path() / ("tolvi-settings-desktop-" + std::to_string(::getpid()));
};

// The fixture's four linked rows; its other two rows have no link.
const std::vector<std::string> linkedTitles = {"main.cpp — Tolvi", "tolvi release notes", "Weather in Berlin",
                                               "Mail to the landlord"};

TEST_F(SettingsDesktopTests, TheActivityPagesLinksAreButtonsThatTabReachesAndReturnOpens) {
    fs::create_directories(folder);
    const fs::path links = folder / "links.txt";
    const pid_t pid = session->startProgram(
        "settings", {BuildPaths::settingsFixture()},
        {"TOLVI_LINK_LOG=" + links.string(), "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] { return session->programLog("settings").find("ready") != std::string::npos; }, 60.0, 0.05))
        << session->programLog("settings");
    std::optional<AccessibilityElement> application;
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return (application = layer->application(pid)).has_value(); }, 60.0,
                                          0.1))
        << session->programLog("settings") << session->logs();

    // The walk reads what shows, as a screen reader does: the rows at the top of the list first.
    // Each showing linked row's link is a push button named after the row's title; an unlinked
    // row has none.
    std::vector<AccessibleNode> nodes;
    const auto firstButtonsShow = [&] {
        nodes = ::Testing::accessibleTree(*layer, *application);
        return buttonNamed(nodes, "打开链接 · " + linkedTitles[0]) && buttonNamed(nodes, "打开链接 · " + linkedTitles[1]);
    };
    ASSERT_TRUE(DesktopSession::waitUntil(firstButtonsShow, 60.0, 0.2)) << session->programLog("settings");
    EXPECT_EQ(buttonNamed(nodes, "打开链接 · view.cpp"), nullptr);

    // A click in the search field, then Tab until the first link has the focus.
    const auto field = std::find_if(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.role == "AXTextField" && node.width > 0 && node.height > 0;
    });
    ASSERT_NE(field, nodes.end()) << "no search field";
    session->click(field->x + field->width / 2, field->y + field->height / 2);
    // The focused button, when the one that has the focus is named `name`.
    const auto focusedOn = [&](const std::string& name) {
        nodes = ::Testing::accessibleTree(*layer, *application);
        const AccessibleNode* button = buttonNamed(nodes, name);
        return button && button->focused;
    };
    bool reached = false;
    for (int tabs = 0; tabs < 8 && !reached; ++tabs) {
        session->pressKey("Tab");
        reached = DesktopSession::waitUntil([&] { return focusedOn("打开链接 · " + linkedTitles[0]); }, 5.0, 0.1);
    }
    ASSERT_TRUE(reached) << "Tab never gave the first link the focus";

    // Return opens the first link; Tab goes on from link to link, each row scrolled into view,
    // every one a button named after its row; Space opens the second.
    session->pressKey("Return");
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return readAll(links) == "https://example.com/main\n"; }, 30.0, 0.05))
        << readAll(links);
    for (std::size_t at = 1; at < linkedTitles.size(); ++at) {
        session->pressKey("Tab");
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return focusedOn("打开链接 · " + linkedTitles[at]); }, 30.0, 0.1))
            << "no focused button for " << linkedTitles[at];
        if (at == 1) {
            session->pressKey("space");
            EXPECT_TRUE(DesktopSession::waitUntil(
                [&] { return readAll(links) == "https://example.com/main\nhttps://example.com/notes\n"; }, 30.0,
                0.05))
                << readAll(links);
        }
        EXPECT_EQ(buttonNamed(nodes, "打开链接 · view.cpp"), nullptr);
    }
}

}  // namespace
}  // namespace MacHost
