// The application `Tolvi` from the outside, on a real desktop with a tray host (Tests/Support/
// DesktopSession): the built executable with its Info.json and the scripted model worker as its
// TolviModel in one folder of the build tree, its own XDG folders, and the fixture application in
// front. Everything is seen as a person sees it: the icon in the tray, a click on it, the screen,
// the Escape key, a second launch, SIGTERM, its windows as a screen reader reads them over AT-SPI,
// what it hands the desktop to open; and read back from the panel event log and the store. Every
// wait is bounded and polled.

#include "MacHost/Shell/AppProcessSupport.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Desktop/DesktopPeer.hpp"
#include "Support/AccessibleTree.hpp"
#include "Support/DesktopSession.hpp"
#include "Support/LoopbackModelServer.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace MacHost {
namespace {

// How long a test waits for the application to end after SIGTERM. Its own bound is 2 s on its clock,
// after which it ends on the spot; on a busy machine the event loop that reads the signal may start
// seconds late, so the tests check the orderly way out (status 0, the shutdown gap, the log line)
// within a bound such a machine meets, not the speed.
constexpr double quitWait = 30.0;

namespace fs = std::filesystem;
namespace Attr = Platform::AccessibilityAttribute;
using Platform::AccessibilityElement;
using Testing::DesktopSession;

// One element of the application's windows as a screen reader meets it: what it says and where.
using Node = Testing::AccessibleNode;

// Every element under `roots`, depth first.
std::vector<Node> walk(Platform::Accessibility& layer, const std::vector<AccessibilityElement>& roots) {
    std::vector<Node> nodes;
    for (const AccessibilityElement& root : roots) {
        std::vector<Node> tree = Testing::accessibleTree(layer, root);
        nodes.insert(nodes.end(), std::make_move_iterator(tree.begin()), std::make_move_iterator(tree.end()));
    }
    return nodes;
}

// Every element of the application's top-level windows. Qt leaves its popup windows (the popover,
// menus) out of these.
std::vector<Node> walk(Platform::Accessibility& layer, const AccessibilityElement& application) {
    static constexpr std::string_view names[] = {Attr::windows};
    const auto windows = layer.values(application, names);
    const auto* list = windows && (*windows)[0] ? std::get_if<std::vector<AccessibilityElement>>(&*(*windows)[0]) : nullptr;
    return list ? walk(layer, *list) : std::vector<Node>{};
}

// The window that holds the application's focused element, found from the element up, as a screen
// reader finds a popup window; none while no element of it has the focus, or when an element on the
// way up cannot be read (on a busy desktop a read can time out, and the element below is no window).
std::optional<AccessibilityElement> focusedWindow(Platform::Accessibility& layer, const AccessibilityElement& application) {
    const auto focused = layer.value(application, Attr::focusedUIElement);
    const auto* element = focused ? std::get_if<AccessibilityElement>(&*focused) : nullptr;
    if (!element) return std::nullopt;
    AccessibilityElement at = *element;
    static constexpr std::string_view parentOnly[] = {Attr::parent};
    for (int depth = 0; depth < 64; ++depth) {
        const auto read = layer.values(at, parentOnly);
        if (!read || read->empty()) return std::nullopt;
        const auto& parent = read->front();
        const auto* up = parent ? std::get_if<AccessibilityElement>(&*parent) : nullptr;
        if (!up || *up == application) return at;
        at = *up;
    }
    return std::nullopt;
}

std::optional<Node> find(const std::vector<Node>& nodes, const std::function<bool(const Node&)>& wanted) {
    for (const Node& node : nodes)
        if (wanted(node)) return node;
    return std::nullopt;
}

std::string listing(const std::vector<Node>& nodes) {
    std::string text;
    for (const Node& node : nodes)
        text += node.role + " \"" + node.title + "\" \"" + node.description + "\" \"" + node.value + "\" {" + std::to_string(node.x) + ", " +
                std::to_string(node.y) + ", " + std::to_string(node.width) + ", " + std::to_string(node.height) + "}\n";
    return text;
}


// A rectangle text of the panel log, "{{x, y}, {width, height}}".
struct Rectangle {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Rectangle> parseRectangle(const std::string& text) {
    Rectangle r;
    char end = 0;
    if (std::sscanf(text.c_str(), "{{%d, %d}, {%d, %d}%c", &r.x, &r.y, &r.width, &r.height, &end) != 5 || end != '}')
        return std::nullopt;
    return r;
}

class TolviAppDesktopTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            session = new DesktopSession(DesktopSession::Parameters{.trayHost = true});
        } catch (const std::exception& error) {
            startError = error.what();
            return;
        }
        session->exportToThisProcess();
        layer = std::make_shared<Platform::AtspiAccessibility>(Platform::AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
    }
    static void TearDownTestSuite() {
        layer.reset();
        delete session;
        session = nullptr;
    }

    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
        // The fixture in front with its address field focused, whatever an earlier test left: a
        // popover shown and closed leaves the keyboard with no window.
        session->command("activate");
        session->command("focus address");
        if (!BuildPaths::appProgram() || !BuildPaths::scriptedModelWorker())
            GTEST_FAIL() << "this build has no Tolvi executable";
        program = testing::stageApplication(fs::path(BuildPaths::endToEndDirectory()) / "App", BuildPaths::appProgram(),
                                            BuildPaths::appInfo(), BuildPaths::scriptedModelWorker());
    }

    pid_t launch(const std::string& name) {
        return session->startProgram(name, {program.string()}, folders.environment(session->dataHome()));
    }

    static bool waitUntil(const std::function<bool()>& condition, double seconds) {
        return DesktopSession::waitUntil(condition, seconds, 0.02);
    }

    int events(const std::string& event, const std::string& field = {}, const std::string& value = {}) const {
        return testing::panelEventCount(folders.panelLog(), event, field, value);
    }

    static std::string logs() { return session->logs(); }

    // The application's environment with its accessibility on, in Chinese, and a desktop handler for files and
    // links that writes down what it is handed (see opened()).
    std::vector<std::string> observedEnvironment() const {
        const fs::path bin = folders.root() / "bin";
        fs::create_directories(bin);
        {
            std::ofstream handler(bin / "xdg-open");
            handler << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (folders.root() / "opened.txt").string() << "'\n";
        }
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        std::vector<std::string> environment = folders.environment(session->dataHome());
        environment.push_back("PATH=" + bin.string() + ":/usr/local/bin:/usr/bin:/bin");
        environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        // The texts in the language they are written in.
        environment.push_back("LANGUAGE=zh_CN");
        return environment;
    }
    std::string opened() const { return testing::readFile(folders.root() / "opened.txt"); }

    // The application's element in the accessibility layer, once it is known.
    static std::optional<AccessibilityElement> applicationOf(pid_t pid) {
        std::optional<AccessibilityElement> application;
        waitUntil([&] { return (application = layer->application(pid)).has_value(); }, 30);
        return application;
    }

    // Walks the application's windows until `found` holds of them, for at most `seconds`.
    static std::vector<Node> walkUntil(const AccessibilityElement& application,
                                       const std::function<bool(const std::vector<Node>&)>& found, double seconds) {
        std::vector<Node> nodes;
        DesktopSession::waitUntil(
            [&] {
                nodes = walk(*layer, application);
                return found(nodes);
            },
            seconds, 0.2);
        return nodes;
    }

    // Walks the shown popover until `found` holds of it, for at most `seconds`. The popover is a popup
    // window, which Qt leaves out of the application's windows: Tab moves the keyboard in it, and
    // the window is found from the focused element up, as a screen reader finds it.
    // `walked`, when given, is set to the window whose walk was found.
    static std::vector<Node> walkPopoverUntil(const AccessibilityElement& application,
                                              const std::function<bool(const std::vector<Node>&)>& found,
                                              double seconds, std::optional<AccessibilityElement>* walked = nullptr) {
        std::vector<Node> nodes;
        DesktopSession::waitUntil(
            [&] {
                // Again on every try: the keyboard may reach the popover only after the first press,
                // and the focus known before may be another window's.
                session->pressKey("Tab");
                const std::optional<AccessibilityElement> window = focusedWindow(*layer, application);
                nodes = window ? walk(*layer, std::vector<AccessibilityElement>{*window}) : std::vector<Node>{};
                if (walked) *walked = window;
                return found(nodes);
            },
            seconds, 0.2);
        return nodes;
    }

    static void click(const Node& node) { session->click(node.x + node.width / 2, node.y + node.height / 2); }

    // Clicks the icon and waits until the popover has shown once more.
    bool openPopover(pid_t app) {
        std::optional<DesktopSession::Window> icon;
        if (!waitUntil([&] { return (icon = session->trayIcon(app)).has_value(); }, 30)) return false;
        const int before = events("panel.did-show");
        // A click on a busy desktop right after the popover closed can be lost, and an icon found
        // just as the tray took it can still move into its place: the click is given again, at the
        // icon's place then, at most three times, each after a bounded wait.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (const auto now = session->trayIcon(app)) icon = now;
            session->click(icon->x + icon->width / 2, icon->y + icon->height / 2);
            if (waitUntil([&] { return events("panel.did-show") > before; }, 20)) return true;
        }
        return false;
    }

    // Opens the popover and answers the mean luminance (0 to 255) of its window once its size and
    // paints have settled (two grabs in a row alike, and drawn); none when it does not show or settle.
    std::optional<double> popoverLuminance(pid_t app, const fs::path& render) {
        popoverFailure = "the popover did not show";
        if (!openPopover(app)) return std::nullopt;
        std::optional<Rectangle> frame;
        for (const testing::PanelEntry& entry : testing::panelEntries(folders.panelLog()))
            if (entry.event == "panel.did-show")
                frame = parseRectangle(entry.fields.count("frame") ? entry.fields.at("frame") : "");
        popoverFailure = "the popover's frame was not logged";
        if (!frame) return std::nullopt;
        popoverFailure = "the popover's window did not settle";
        const auto window = [&]() -> std::optional<DesktopSession::Window> {
            for (const DesktopSession::Window& w : session->topLevelWindows(app))
                if (w.x == frame->x && w.y == frame->y && w.width == frame->width) return w;
            return std::nullopt;
        };
        const auto pixels = [](const DesktopSession::ScreenImage& image, const DesktopSession::Window& w) {
            std::vector<std::uint32_t> all;
            for (int y = std::max(w.y, 0); y < std::min(w.y + w.height, image.height); ++y)
                for (int x = std::max(w.x, 0); x < std::min(w.x + w.width, image.width); ++x) all.push_back(image.at(x, y));
            return all;
        };
        std::optional<DesktopSession::Window> last;
        std::vector<std::uint32_t> lastPixels;
        DesktopSession::ScreenImage screen;
        const bool settled = waitUntil(
            [&] {
                const std::optional<DesktopSession::Window> next = window();
                if (!next) return false;
                screen = session->grabScreen();
                std::vector<std::uint32_t> shown = pixels(screen, *next);
                const bool alike = last && last->height == next->height && shown == lastPixels;
                last = next;
                lastPixels = std::move(shown);
                // Drawn: a window shown before its first paint holds one bare colour, as alike.
                const std::set<std::uint32_t> colours(lastPixels.begin(), lastPixels.end());
                return alike && colours.size() > 8;
            },
            20);
        if (!settled) return std::nullopt;
        EXPECT_TRUE(screen.savePng(render)) << render;
        double sum = 0;
        for (const std::uint32_t pixel : lastPixels)
            sum += 0.2126 * ((pixel >> 16) & 0xff) + 0.7152 * ((pixel >> 8) & 0xff) + 0.0722 * (pixel & 0xff);
        return sum / static_cast<double>(lastPixels.size());
    }

    std::string popoverFailure;  // why popoverLuminance answered none
    static inline DesktopSession* session = nullptr;
    static inline std::shared_ptr<Platform::AtspiAccessibility> layer;
    static inline std::string startError;
    testing::ApplicationFolders folders;
    fs::path program;
};

TEST_F(TolviAppDesktopTests, RecordsShowsThePopoverFromTheTrayAndQuitsInOrder) {
    const pid_t app = launch("Tolvi");

    // The tray holds the icon.
    std::optional<DesktopSession::Window> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = session->trayIcon(app)).has_value(); }, 30))
        << "the tray holds no icon of the application\n" << logs();
    EXPECT_EQ(events("app.launch"), 1);

    // The fixture in front is recorded.
    ASSERT_TRUE(waitUntil([&] { return testing::storeCount(folders.database(), testing::fixtureFramesQuery) > 0; }, 60))
        << "no frame of the fixture reached " << folders.database() << "\n" << logs();

    // A click on the icon shows the popover, hanging below it. The tray may have laid its icons out
    // again since the icon was found, and a click on a busy desktop can be lost before the icon takes
    // it: the icon is found afresh, and a click that brought no open request is given again, at most
    // three times, each after a bounded wait.
    for (int attempt = 0; attempt < 3 && events("panel.open-request") == 0; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return (icon = session->trayIcon(app)).has_value(); }, 30))
            << "the tray no longer holds the icon\n" << logs();
        session->click(icon->x + icon->width / 2, icon->y + icon->height / 2);
        waitUntil([&] { return events("panel.open-request") > 0; }, 15);
    }
    ASSERT_TRUE(waitUntil([&] { return events("panel.did-show") == 1; }, 20))
        << "no panel.did-show after a click on the icon (" << events("panel.open-request")
        << " open requests)\n" << logs();
    EXPECT_EQ(events("panel.open-request"), 1);
    std::optional<Rectangle> frame;
    for (const testing::PanelEntry& entry : testing::panelEntries(folders.panelLog()))
        if (entry.event == "panel.did-show") frame = parseRectangle(entry.fields.count("frame") ? entry.fields.at("frame") : "");
    ASSERT_TRUE(frame) << "panel.did-show has no frame";
    ASSERT_GT(frame->width, 0);
    ASSERT_GT(frame->height, 0);
    EXPECT_GE(frame->y, icon->y + icon->height - 1) << "the popover is not below the icon";
    const int iconCentre = icon->x + icon->width / 2;
    EXPECT_TRUE(frame->x <= iconCentre && iconCentre < frame->x + frame->width) << "the popover is not under the icon";
    // The window is on screen where the log says, and draws there. It takes the size its content asks
    // for and follows it: the first read of the store, which the opening starts, may change its
    // height, never its place under the icon or its width.
    const auto popoverWindow = [&]() -> std::optional<DesktopSession::Window> {
        for (const DesktopSession::Window& w : session->topLevelWindows(app))
            if (w.x == frame->x && w.y == frame->y && w.width == frame->width) return w;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return popoverWindow().has_value(); }, 10))
        << "no window of the application at the popover's frame";
    const auto region = [](const DesktopSession::ScreenImage& image, const DesktopSession::Window& window, int top,
                           int bottom) {
        std::vector<std::uint32_t> pixels;
        for (int y = std::max(window.y + top, 0); y < std::min(window.y + bottom, image.height); ++y)
            for (int x = std::max(window.x, 0); x < std::min(window.x + window.width, image.width); ++x)
                pixels.push_back(image.at(x, y));
        return pixels;
    };
    const auto whole = [&](const DesktopSession::ScreenImage& image, const DesktopSession::Window& window) {
        return region(image, window, 0, window.height);
    };
    // The window and its grab once its size and its paints have settled: twice in a row alike.
    const auto settled = [&](DesktopSession::Window& window, DesktopSession::ScreenImage& screen) {
        std::optional<DesktopSession::Window> last = popoverWindow();
        if (!last) return false;
        screen = session->grabScreen();
        const bool still = waitUntil(
            [&] {
                const std::optional<DesktopSession::Window> next = popoverWindow();
                DesktopSession::ScreenImage image = session->grabScreen();
                const bool alike = next && next->height == last->height && whole(image, *next) == whole(screen, *last);
                last = next;
                screen = std::move(image);
                return alike;
            },
            5);
        if (last) window = *last;
        return still && last.has_value();
    };
    // The popover draws over its whole height: no band of its rows is one bare colour, as a panel laid
    // out short inside a taller window leaves it; and it holds more than its header card.
    const auto drawnWhole = [&](const DesktopSession::ScreenImage& image, const DesktopSession::Window& window) {
        EXPECT_GE(window.height, 200) << "the popover is no taller than the header of its panel";
        constexpr int band = 32;
        for (int next = 0; next < window.height; next += band) {
            // Every band whole: the last one ends at the window's bottom edge.
            const int top = std::max(0, std::min(next, window.height - band));
            const std::vector<std::uint32_t> rows = region(image, window, top, top + band);
            const std::set<std::uint32_t> colours(rows.begin(), rows.end());
            EXPECT_GT(colours.size(), 2u) << "rows " << top << " to " << top + band << " of the popover are bare";
        }
    };
    DesktopSession::Window shownWindow;
    DesktopSession::ScreenImage screen;
    EXPECT_TRUE(settled(shownWindow, screen)) << "the popover did not settle";
    const fs::path render = fs::path(BuildPaths::rendersDirectory()) / "EndToEnd" / "popover.png";
    EXPECT_TRUE(screen.savePng(render)) << render;
    const std::uint32_t background = screen.at(0, screen.height - 1);  // the bare root window
    const std::vector<std::uint32_t> shown = whole(screen, shownWindow);
    const std::set<std::uint32_t> colours(shown.begin(), shown.end());
    const auto total = static_cast<long long>(shown.size());
    const auto bare = static_cast<long long>(std::count(shown.begin(), shown.end(), background));
    EXPECT_GT(total, 0);
    EXPECT_LT(bare * 2, total) << "the popover's frame shows mostly the bare screen";
    EXPECT_GT(colours.size(), 8u) << "the popover's frame shows no drawing";
    drawnWhole(screen, shownWindow);

    // Escape closes it.
    session->pressKey("Escape");
    ASSERT_TRUE(waitUntil([&] { return events("panel.dismiss", "reason", "escape") == 1; }, 20))
        << "no panel.dismiss for Escape\n" << logs();
    ASSERT_TRUE(waitUntil([&] { return events("panel.did-close") == 1; }, 20)) << logs();

    // A second launch reopens it and leaves at once.
    const pid_t second = launch("Tolvi-second");
    EXPECT_EQ(session->waitForExit(second, 30), std::optional<int>(0)) << session->programLog("Tolvi-second");
    ASSERT_TRUE(waitUntil([&] { return events("panel.did-show") == 2; }, 20))
        << "the second launch did not reopen the popover\n" << logs();
    // Reopened, the popover is drawn whole again. Its height may differ from the first opening's:
    // the store's first read can land after that one settled, and the day's content then fills it.
    DesktopSession::Window reopened;
    EXPECT_TRUE(settled(reopened, screen)) << "the reopened popover did not settle";
    EXPECT_TRUE(screen.savePng(fs::path(BuildPaths::rendersDirectory()) / "EndToEnd" / "popover-reopened.png"));
    drawnWhole(screen, reopened);
    EXPECT_EQ(events("app.launch"), 1) << "the second launch went beyond its request";
    EXPECT_TRUE(session->trayIcon(app).has_value());

    // SIGTERM: the bounded quit, the shutdown gap stored, "app.terminate" logged, exit status 0.
    const long long gapsBefore = testing::storeCount(folders.database(), testing::shutdownGapsQuery).value_or(-1);
    ASSERT_GE(gapsBefore, 0);
    ASSERT_EQ(::kill(app, SIGTERM), 0);
    EXPECT_EQ(session->waitForExit(app, quitWait), std::optional<int>(0)) << "no orderly exit\n" << logs();
    EXPECT_GT(testing::storeCount(folders.database(), testing::shutdownGapsQuery).value_or(-1), gapsBefore)
        << "no shutdown gap stored";
    EXPECT_EQ(events("app.terminate"), 1);
}

// A password field that has the focus before the application starts (so no focus event ever tells
// it) closes the recorder's gate: "protected_input" gaps are stored and no snapshot of the fixture's
// window, until the focus moves to a plain field. The application switch and the window's title
// still travel as interface events, as they do for any window. The run is kept apart with
// TOLVI_DATA_DIRECTORY and writes nothing in the user's XDG folders (data, configuration, state,
// cache, runtime) while it runs or after: its settings, lock and logs are in its folder.
TEST_F(TolviAppDesktopTests, APasswordFieldFocusedBeforeTheLaunchKeepsTheWindowOut) {
    session->command("focus password");
    const fs::path kept = folders.root() / "kept-apart";
    std::vector<std::string> environment = folders.environment(session->dataHome());
    environment.push_back("TOLVI_DATA_DIRECTORY=" + kept.string());
    const pid_t app = session->startProgram("Tolvi", {program.string()}, environment);
    const fs::path database = kept / "activity.sqlite";
    const auto userFoldersEmpty = [&](const char* when) {
        for (const char* name : {"data", "config", "state", "cache", "runtime"}) {
            const fs::path folder = folders.root() / name;
            EXPECT_TRUE(fs::is_empty(folder)) << when << ": " << folder << " holds " << fs::directory_iterator(folder)->path();
        }
    };
    ASSERT_TRUE(waitUntil([&] { return session->trayIcon(app).has_value(); }, 30))
        << "the tray holds no icon of the application\n" << logs();
    // Two refused samples at least: the gate holds past the first one.
    ASSERT_TRUE(waitUntil([&] { return testing::storeCount(database, testing::protectedInputGapsQuery).value_or(0) >= 2; },
                          60))
        << "no two protected_input gaps reached " << database << "\n" << logs();
    EXPECT_EQ(testing::storeCount(database, testing::fixtureContentQuery), std::optional<long long>(0))
        << "a snapshot of the window was stored while its password field had the focus";

    session->command("focus address");
    ASSERT_TRUE(waitUntil([&] { return testing::storeCount(database, testing::fixtureContentQuery).value_or(0) > 0; }, 60))
        << "no snapshot of the fixture once the focus left the password field\n" << logs();
    // Launched and recording: its settings saved, its lock held, its logs written, all in its folder.
    EXPECT_TRUE(fs::exists(kept / "defaults.json"));
    EXPECT_TRUE(fs::exists(kept / "tolvi.lock"));
    EXPECT_TRUE(fs::exists(kept / "logs" / "panel.jsonl"));
    userFoldersEmpty("while it runs");

    ASSERT_EQ(::kill(app, SIGTERM), 0);
    EXPECT_EQ(session->waitForExit(app, quitWait), std::optional<int>(0)) << logs();
    userFoldersEmpty("after it ended");
}

// With a setting whose loopback server does not list the model yet, the popover's notice says so;
// once the server lists it, the same popover opened again shows no model notice, and the privacy
// page's model row reads "正常" with no way to settings. Without a language-model setting the
// popover's footer marks the model, its notice says the model is not turned on and where its
// setting lives, and so does the privacy
// page's model row; the notice's action creates the setting and hands it to the desktop's handler.
// Everything is read over AT-SPI; the settings window is opened with its shortcut from the popover.
TEST_F(TolviAppDesktopTests, TheModelNoticeAndRowFollowTheSettingAndItsServer) {
    ::Testing::LoopbackModelServer server;
    const fs::path setting = folders.root() / "config" / "tolvi" / "language-model.json";
    const auto shown = [](const std::string& text) {
        return [text](const Node& node) { return node.title.find(text) != std::string::npos && node.width > 0; };
    };
    const auto notice = shown("活动照常记录");
    const auto footerModel = [](const char* value) {
        return [value](const Node& node) { return node.title == "端侧模型" && node.description == value; };
    };
    const auto privacyPage = [&](const AccessibilityElement& application,
                                 const std::function<bool(const std::vector<Node>&)>& wanted) {
        session->pressKey("ctrl+comma");
        const auto entry = [](const Node& node) { return node.title == "隐私与权限" && node.width > 0; };
        std::vector<Node> nodes = walkUntil(application, [&](const auto& all) { return find(all, entry).has_value(); }, 30);
        EXPECT_TRUE(find(nodes, entry)) << "no settings window with a privacy page\n" << listing(nodes) << logs();
        if (!find(nodes, entry)) return nodes;
        click(*find(nodes, entry));
        return walkUntil(application, wanted, 30);
    };
    const auto stop = [&](pid_t app) {
        ASSERT_EQ(::kill(app, SIGTERM), 0);
        EXPECT_EQ(session->waitForExit(app, quitWait), std::optional<int>(0)) << logs();
    };

    {
        SCOPED_TRACE("a setting whose server comes to list the model");
        fs::create_directories(setting.parent_path());
        std::ofstream(setting) << R"({"baseURL": "http://127.0.0.1:)" << server.port() << R"(/v1", "model": "local-model"})";
        const pid_t app = session->startProgram("Tolvi-ready", {program.string()}, observedEnvironment());
        const std::optional<AccessibilityElement> application = applicationOf(app);
        ASSERT_TRUE(application) << "the accessibility layer does not know the application\n" << logs();
        // The server lists no model yet: the popover's notice says the model is not ready, and its
        // action leads a screen reader into the popover's window, which is kept to read it again.
        ASSERT_TRUE(openPopover(app)) << "no popover after a click on the icon\n" << logs();
        // The window kept is the one whose walk showed the notice: the focus known a moment later
        // may still be another window's on a busy desktop.
        std::optional<AccessibilityElement> popover;
        std::vector<Node> nodes = walkPopoverUntil(
            *application, [&](const auto& all) { return find(all, notice).has_value(); }, 60, &popover);
        ASSERT_TRUE(find(nodes, notice)) << "no model notice in the popover while the model is not ready\n" << listing(nodes);
        EXPECT_TRUE(find(nodes, footerModel("需要处理"))) << listing(nodes);
        ASSERT_TRUE(popover) << "no window holds the popover's focused element";
        session->pressKey("Escape");
        ASSERT_TRUE(waitUntil([&] { return events("panel.did-close") >= 1; }, 20)) << logs();

        // The server lists the model: the same popover, opened again, shows no model notice and
        // its footer's model mark is no longer one to see to. (Its footer is read too, so that a
        // window read as empty cannot pass.)
        server.listModel("local-model");
        ASSERT_TRUE(openPopover(app)) << "no popover after a second click on the icon\n" << logs();
        const auto footerShown = [](const Node& node) { return node.title == "端侧模型" && node.width > 0; };
        const auto ready = [&](const std::vector<Node>& all) {
            const std::optional<Node> footer = find(all, footerShown);
            return footer && footer->description != "需要处理" && !find(all, notice);
        };
        DesktopSession::waitUntil(
            [&] {
                nodes = walk(*layer, std::vector<AccessibilityElement>{*popover});
                return ready(nodes);
            },
            60, 0.2);
        EXPECT_TRUE(find(nodes, footerShown))
            << "the popover's footer cannot be read in " << popover->path() << "\n" << listing(nodes);
        EXPECT_FALSE(find(nodes, notice)) << "the popover still shows a model notice with the model ready\n" << listing(nodes);
        EXPECT_TRUE(ready(nodes)) << "the footer still marks the model\n" << listing(nodes);
        session->pressKey("Escape");
        ASSERT_TRUE(waitUntil([&] { return events("panel.did-close") >= 2; }, 20)) << logs();

        // And the privacy page's model row reads "正常".
        const auto rowNormal = [](const Node& node) {
            return node.value.starts_with("端侧模型") && node.value.find("正常") != std::string::npos && node.width > 0;
        };
        ASSERT_TRUE(openPopover(app)) << "no popover after a third click on the icon\n" << logs();
        nodes = privacyPage(*application, [&](const auto& all) { return find(all, rowNormal).has_value(); });
        EXPECT_FALSE(server.requests().empty());
        EXPECT_TRUE(find(nodes, rowNormal)) << "the privacy page's model row does not read 正常\n" << listing(nodes);
        EXPECT_FALSE(find(nodes, [](const Node& node) { return node.title == "打开系统设置…" && node.width > 0; }))
            << "a ready model still offers its settings\n" << listing(nodes);
        stop(app);
    }
    {
        SCOPED_TRACE("no setting");
        fs::remove(setting);
        // The settings window that had the keyboard is gone: the fixture takes it back, as at the start.
        session->command("activate");
        const pid_t app = session->startProgram("Tolvi", {program.string()}, observedEnvironment());
        const std::optional<AccessibilityElement> application = applicationOf(app);
        ASSERT_TRUE(application) << "the accessibility layer does not know the application\n" << logs();
        ASSERT_TRUE(openPopover(app)) << "no popover after a click on the icon\n" << logs();
        std::vector<Node> nodes = walkPopoverUntil(
            *application, [&](const auto& all) { return find(all, notice) && find(all, footerModel("需要处理")); }, 60);
        ASSERT_TRUE(find(nodes, notice)) << "no model notice in the popover\n" << listing(nodes);
        EXPECT_NE(find(nodes, notice)->title.find("language-model.json"), std::string::npos)
            << "the notice does not say where the setting lives: " << find(nodes, notice)->title;
        EXPECT_TRUE(find(nodes, footerModel("需要处理"))) << listing(nodes);

        const auto rowNotEnabled = [](const Node& node) {
            return node.value.starts_with("端侧模型") && node.value.find("language-model.json") != std::string::npos &&
                   node.width > 0;
        };
        const auto button = [](const Node& node) { return node.title == "打开系统设置…" && node.width > 0; };
        nodes = privacyPage(*application, [&](const auto& all) { return find(all, rowNotEnabled) && find(all, button); });
        EXPECT_TRUE(find(nodes, rowNotEnabled) && find(nodes, button))
            << "the model row does not say where the setting lives, with its button\n" << listing(nodes);

        // The notice's action, from the popover opened again.
        ASSERT_TRUE(openPopover(app)) << "no popover after a second click on the icon\n" << logs();
        nodes = walkPopoverUntil(*application, [&](const auto& all) { return find(all, notice).has_value(); }, 30);
        ASSERT_TRUE(find(nodes, notice)) << "no model notice in the reopened popover\n" << listing(nodes);
        EXPECT_FALSE(fs::exists(setting));
        click(*find(nodes, notice));
        EXPECT_TRUE(waitUntil([&] { return opened().find("language-model.json") != std::string::npos; }, 30))
            << "the notice's action handed the desktop no setting file: \"" << opened() << "\"\n" << logs();
        EXPECT_NE(opened().find("file://" + setting.string()), std::string::npos) << opened();
        EXPECT_TRUE(fs::exists(setting)) << "the action did not create the setting";
        stop(app);
    }
}

// An address whose query carries secrets, shown in the fixture, is stored as the frames' address
// with the values of the secret carriers replaced by "REDACTED" and the other parameters kept; the
// secrets' values are in no file the run keeps (the store and its journal, the raw batches, the
// tasks' keys, the logs, the widget snapshot).
TEST_F(TolviAppDesktopTests, AnAddressKeepsItsSecretParametersOutOfTheStore) {
    struct Restore {
        ~Restore() { session->command("address https://example.com/form?step=1"); }
    } restore;
    session->command("address https://example.com/reset?token=tok3n5ecret&code=c0de5ecret&q=kept");
    const pid_t app = launch("Tolvi");
    const std::string kept = "https://example.com/reset?token=REDACTED&code=REDACTED&q=kept";
    // The frames' address, beside the application it was read from.
    const std::string query =
        "SELECT count(*) FROM observations WHERE CAST(app AS TEXT) LIKE '%\"browser_url\":\"" + kept + "\"%'";
    ASSERT_TRUE(waitUntil([&] { return testing::storeCount(folders.database(), query.c_str()).value_or(0) > 0; }, 60))
        << "no frame's address reads " << kept << "\n" << logs();

    ASSERT_EQ(::kill(app, SIGTERM), 0);
    EXPECT_EQ(session->waitForExit(app, quitWait), std::optional<int>(0)) << logs();
    for (const auto& entry : fs::recursive_directory_iterator(folders.root())) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = testing::readFile(entry.path());
        for (const char* secret : {"tok3n5ecret", "c0de5ecret"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path() << " holds " << secret;
    }
}

// The desktop portal's colour scheme reaches the popover: with the portal saying dark (while Qt keeps
// its light palette) the popover draws darker than with no portal at all.
TEST_F(TolviAppDesktopTests, ThePortalsDarkSchemeDarkensThePopover) {
    const fs::path renders = fs::path(BuildPaths::rendersDirectory()) / "EndToEnd";
    std::optional<double> light;
    {
        const pid_t app = launch("Tolvi");
        light = popoverLuminance(app, renders / "popover-light.png");
        ASSERT_TRUE(light) << popoverFailure << "\n" << logs();
        ASSERT_EQ(::kill(app, SIGTERM), 0);
        EXPECT_EQ(session->waitForExit(app, quitWait), std::optional<int>(0)) << logs();
    }
    ::Testing::DesktopPeer portal(session->sessionBusAddress(), {.colorScheme = 1, .animations = true});
    const pid_t app = launch("Tolvi-dark");
    const std::optional<double> dark = popoverLuminance(app, renders / "popover-dark.png");
    ASSERT_TRUE(dark) << popoverFailure << " under the dark scheme\n" << logs();
    EXPECT_LT(*dark, *light) << "the popover is no darker under the portal's dark scheme";
    ASSERT_EQ(::kill(app, SIGTERM), 0);
    EXPECT_EQ(session->waitForExit(app, quitWait), std::optional<int>(0)) << logs();
}

// A quit that comes while the application still launches (its icon just shown, its store perhaps
// still being prepared) takes the same bounded way out.
TEST_F(TolviAppDesktopTests, SigtermAsSoonAsTheIconShowsQuitsInOrder) {
    const pid_t app = launch("Tolvi");
    ASSERT_TRUE(waitUntil([&] { return session->trayIcon(app).has_value(); }, 30))
        << "the tray holds no icon of the application\n" << logs();
    ASSERT_EQ(::kill(app, SIGTERM), 0);
    EXPECT_EQ(session->waitForExit(app, quitWait), std::optional<int>(0)) << "no orderly exit\n" << logs();
    EXPECT_EQ(events("app.terminate"), 1);
}

}  // namespace
}  // namespace MacHost
