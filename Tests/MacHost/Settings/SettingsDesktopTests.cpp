// The settings window and the desktop widgets as a screen reader and a keyboard user meet them, on
// a real desktop (Tests/Support/DesktopSession): the windows walked over AT-SPI through the
// accessibility layer, keys typed with xdotool. The settings window is the fixture of
// Tests/Fixtures/SettingsWindowFixture on its activity page, whose link opener writes down every
// URL it is handed; the widgets are the built TolviWidgets over a snapshot of a known day. Every
// wait is bounded and polled.

#include "FocusWidgets/Artwork.hpp"
#include "FocusWidgets/ChartSnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "Localization/PreferenceScope.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "WidgetExtension/EntryView.hpp"
#include "WidgetExtension/WidgetDescriptor.hpp"
#include "Support/AtspiDesktopTest.hpp"
#include "Support/DesktopSession.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
namespace Attr = Platform::AccessibilityAttribute;
using Platform::AccessibilityElement;
using ::Testing::DesktopSession;

// One element of a walked tree: what a screen reader says of it and where it is.
struct Node {
    AccessibilityElement element;
    std::string role{};
    std::string title{};
    std::string description{};
    std::string value{};
    bool focused = false;
    int x = 0, y = 0, width = 0, height = 0;
};

std::string textOf(const Platform::AccessibilityReading& reading) {
    if (!reading) return {};
    if (const auto* text = std::get_if<std::string>(&*reading)) return *text;
    return {};
}

// Every element under `root`, depth first, up to a bounded size.
std::vector<Node> walk(Platform::Accessibility& layer, const AccessibilityElement& root) {
    std::vector<Node> nodes;
    std::vector<std::pair<AccessibilityElement, int>> pending{{root, 0}};
    static constexpr std::string_view wanted[] = {Attr::role,  Attr::title, Attr::description, Attr::value,
                                                  Attr::focused, Attr::position, Attr::size, Attr::children};
    while (!pending.empty() && nodes.size() < 4000) {
        auto [element, depth] = pending.back();
        pending.pop_back();
        const auto readings = layer.values(element, wanted);
        if (!readings) continue;
        Node node{.element = element};
        node.role = textOf((*readings)[0]);
        node.title = textOf((*readings)[1]);
        node.description = textOf((*readings)[2]);
        node.value = textOf((*readings)[3]);
        if (const auto& focused = (*readings)[4])
            if (const auto* flag = std::get_if<bool>(&*focused)) node.focused = *flag;
        if (const auto& position = (*readings)[5])
            if (const auto* point = std::get_if<Platform::AccessibilityPoint>(&*position)) {
                node.x = static_cast<int>(point->x);
                node.y = static_cast<int>(point->y);
            }
        if (const auto& size = (*readings)[6])
            if (const auto* extent = std::get_if<Platform::AccessibilitySize>(&*size)) {
                node.width = static_cast<int>(extent->width);
                node.height = static_cast<int>(extent->height);
            }
        if (const auto& children = (*readings)[7]; children && depth < 40)
            if (const auto* list = std::get_if<std::vector<AccessibilityElement>>(&*children))
                for (auto child = list->rbegin(); child != list->rend(); ++child) pending.emplace_back(*child, depth + 1);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsDesktopTests : public ::Testing::AtspiDesktopTest {
protected:
    static void SetUpTestSuite() { startDesktop({}); }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Starts `arguments` in the session and waits until the accessibility layer knows it.
    std::optional<AccessibilityElement> start(const std::string& name, const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& environment) {
        const pid_t pid = session->startProgram(name, arguments, environment);
        std::optional<AccessibilityElement> application;
        DesktopSession::waitUntil([&] { return (application = layer->application(pid)).has_value(); }, 30.0, 0.05);
        return application;
    }

    // Walks `root` until `found` holds of the nodes, for at most `seconds`.
    std::vector<Node> walkUntil(const AccessibilityElement& root,
                                const std::function<bool(const std::vector<Node>&)>& found, double seconds) {
        std::vector<Node> nodes;
        DesktopSession::waitUntil(
            [&] {
                nodes = walk(*layer, root);
                return found(nodes);
            },
            seconds, 0.1);
        return nodes;
    }

    fs::path folder = fs::temp_directory_path() / ("tolvi-settings-desktop-" + std::to_string(::getpid()));
};

const std::vector<std::string> linkedTitles = {"main.cpp — Tolvi", "tolvi release notes", "Weather in Berlin",
                                               "Mail to the landlord"};

TEST_F(SettingsDesktopTests, TheActivityPagesLinksAreButtonsThatTabReachesAndReturnOpens) {
#ifndef TOLVI_SETTINGS_FIXTURE
    GTEST_FAIL() << "this build has no settings window fixture";
#else
    fs::create_directories(folder);
    const fs::path links = folder / "links.txt";
    const std::optional<AccessibilityElement> started =
        start("settings", {TOLVI_SETTINGS_FIXTURE},
              {"TOLVI_LINK_LOG=" + links.string(), "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    ASSERT_TRUE(started) << session->programLog("settings") << session->logs();
    const AccessibilityElement application = *started;
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] { return session->programLog("settings").find("ready") != std::string::npos; }, 30.0, 0.05))
        << session->programLog("settings");

    // Each linked row's link is a push button named after the row's title.
    const auto buttonNamed = [](const std::vector<Node>& nodes, const std::string& name) -> const Node* {
        for (const Node& node : nodes)
            if (node.role == "AXButton" && (node.title == name || node.description == name)) return &node;
        return nullptr;
    };
    const std::vector<Node> nodes = walkUntil(
        application,
        [&](const std::vector<Node>& walked) {
            return std::all_of(linkedTitles.begin(), linkedTitles.end(), [&](const std::string& title) {
                return buttonNamed(walked, "打开链接 · " + title) != nullptr;
            });
        },
        30.0);
    for (const std::string& title : linkedTitles)
        EXPECT_NE(buttonNamed(nodes, "打开链接 · " + title), nullptr) << "no button for " << title;
    // An unlinked row has none.
    EXPECT_EQ(buttonNamed(nodes, "打开链接 · view.cpp"), nullptr);

    // A click in the search field, then Tab until the first link has the focus; Return opens it,
    // Tab and Space the next.
    const auto field = std::find_if(nodes.begin(), nodes.end(), [](const Node& node) {
        return node.role == "AXTextField" && node.width > 0 && node.height > 0;
    });
    ASSERT_NE(field, nodes.end()) << "no search field";
    session->click(field->x + field->width / 2, field->y + field->height / 2);
    const std::string first = "打开链接 · " + linkedTitles[0];
    bool reached = false;
    for (int tabs = 0; tabs < 8 && !reached; ++tabs) {
        session->pressKey("Tab");
        reached = DesktopSession::waitUntil(
            [&] {
                const std::vector<Node> now = walk(*layer, application);
                const Node* button = buttonNamed(now, first);
                return button && button->focused;
            },
            1.0, 0.05);
    }
    ASSERT_TRUE(reached) << "Tab never gave the first link the focus";
    session->pressKey("Return");
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return readAll(links) == "https://example.com/main\n"; }, 10.0, 0.05))
        << readAll(links);
    session->pressKey("Tab");
    session->pressKey("space");
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return readAll(links) == "https://example.com/main\nhttps://example.com/notes\n"; }, 10.0, 0.05))
        << readAll(links);
#endif
}

TEST_F(SettingsDesktopTests, AScreenReaderReadsTheWidgetsValues) {
#ifndef TOLVI_WIDGETS_PROGRAM
    GTEST_FAIL() << "this build has no widget host";
#else
    // A snapshot of this moment in simplified Chinese: a glass with interference, an empty day's
    // charts; what the widgets say is what their views say of the same entry.
    ::LanguageScope chinese(Localization::Language::simplifiedChinese);
    const Platform::Instant now = Platform::Instant::now();
    const Platform::Calendar calendar = Platform::Calendar::current();
    FocusWidgets::StatisticsSnapshot snapshot;
    snapshot.updatedAt = now;
    snapshot.language = Localization::Language::simplifiedChinese;
    snapshot.glass = FocusWidgets::Artwork::fromActivities({}, {}, now, calendar, false);
    snapshot.glass->debt = 10;
    snapshot.glass->peak = 10;
    snapshot.charts = FocusWidgets::ChartSnapshot::empty(now, calendar);
    FocusWidgets::StatisticsSnapshotStore::write(snapshot, fs::path(session->dataHome()) / "tolvi");
    const WidgetExtension::Entry entry{.date = now, .charts = snapshot.charts, .glass = snapshot.glass};
    const WidgetExtension::WidgetScene glass = WidgetExtension::widgetScene(
        WidgetExtension::glassConfiguration(), WidgetExtension::WidgetFamily::systemMedium, entry, calendar);
    const WidgetExtension::WidgetScene timeline = WidgetExtension::widgetScene(
        WidgetExtension::configuration(FocusWidgets::FocusWidgetKind::timeline),
        WidgetExtension::WidgetFamily::systemLarge, entry, calendar);
    ASSERT_FALSE(glass.accessibility.value.empty());
    ASSERT_FALSE(timeline.accessibility.value.empty());

    const std::optional<AccessibilityElement> started =
        start("widgets",
              {TOLVI_WIDGETS_PROGRAM, "--widget", "app.tolvi.glass:medium@20,20", "--widget",
               "app.tolvi.timeline:large@400,20"},
              {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    ASSERT_TRUE(started) << session->programLog("widgets") << session->logs();
    const AccessibilityElement application = *started;
    const auto says = [](const std::vector<Node>& nodes, const std::string& text) {
        return std::any_of(nodes.begin(), nodes.end(), [&](const Node& node) {
            return node.title == text || node.description == text || node.value == text;
        });
    };
    // The glass's verdict, and the timeline's figure with its duration.
    const std::vector<Node> nodes = walkUntil(
        application,
        [&](const std::vector<Node>& walked) {
            return says(walked, glass.accessibility.value) && says(walked, timeline.accessibility.value);
        },
        30.0);
    EXPECT_TRUE(says(nodes, glass.accessibility.value)) << glass.accessibility.value << "\n"
                                                        << session->programLog("widgets");
    EXPECT_TRUE(says(nodes, timeline.accessibility.value)) << timeline.accessibility.value;
#endif
}

}  // namespace
}  // namespace MacHost
