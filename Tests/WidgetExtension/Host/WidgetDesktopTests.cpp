// The widgets as a screen reader meets them, on a real desktop (Tests/Support/DesktopSession): the
// built TolviWidgets over a snapshot of this moment, its windows walked over AT-SPI through the
// accessibility layer. What the windows say is what the views say of the same entry. Every wait is
// bounded and polled.

#include "FocusWidgets/Artwork.hpp"
#include "FocusWidgets/ChartSnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "Localization/PreferenceScope.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "WidgetExtension/EntryView.hpp"
#include "WidgetExtension/WidgetDescriptor.hpp"
#include "Support/AccessibleTree.hpp"
#include "Support/AtspiDesktopTest.hpp"
#include "Support/DesktopSession.hpp"
#include "Support/OffscreenQtApplication.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace WidgetExtension::Host {
namespace {

// The views measure their text with Qt's fonts, in this process too.
[[maybe_unused]] const ::testing::Environment* const environment =
    ::Testing::addOffscreenQtApplication("WidgetExtensionDesktopTests");

using ::Testing::AccessibleNode;
using ::Testing::DesktopSession;

// Every label and value in the tree under `node`.
void textsOf(const AccessNode& node, std::vector<std::string>& texts) {
    for (const std::string* text : {&node.label, &node.value})
        if (!text->empty()) texts.push_back(*text);
    for (const AccessNode& child : node.children) textsOf(child, texts);
}

bool says(const std::vector<AccessibleNode>& nodes, const std::string& text) {
    return std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& node) { return node.says(text); });
}

class WidgetDesktopTests : public ::Testing::AtspiDesktopTest {};

TEST_F(WidgetDesktopTests, AScreenReaderReadsTheWidgetsValues) {
    // A snapshot of this moment in simplified Chinese, in UTC as the host reads it: a glass with
    // interference, and a day's charts with one activity of 25 minutes, 15 of them deep work.
    ::LanguageScope chinese(Localization::Language::simplifiedChinese);
    const Platform::Instant now = Platform::Instant::now();
    const Platform::Calendar calendar("UTC");
    FocusWidgets::StatisticsSnapshot snapshot;
    snapshot.updatedAt = now;
    snapshot.language = Localization::Language::simplifiedChinese;
    snapshot.glass = FocusWidgets::Artwork::fromActivities({}, {}, now, calendar, false);
    snapshot.glass->debt = 10;
    snapshot.glass->peak = 10;
    snapshot.charts = FocusWidgets::ChartSnapshot::empty(now, calendar);
    snapshot.charts->allocation.push_back(
        {.title = "main.cpp", .source = "Editor", .foregroundSeconds = 1500, .deepWorkSeconds = 900});
    snapshot.charts->activityCount = 1;
    FocusWidgets::StatisticsSnapshotStore::write(snapshot, std::filesystem::path(session->dataHome()) / "tolvi");
    const Entry entry{.date = now, .charts = snapshot.charts, .glass = snapshot.glass};
    const WidgetScene glass = widgetScene(glassConfiguration(), WidgetFamily::systemMedium, entry, calendar);
    const WidgetScene allocation = widgetScene(configuration(FocusWidgets::FocusWidgetKind::allocation),
                                             WidgetFamily::systemLarge, entry, calendar);
    std::vector<std::string> glassTexts, allocationTexts;
    textsOf(glass.accessibility, glassTexts);
    textsOf(allocation.accessibility, allocationTexts);

    const pid_t pid = session->startProgram(
        "widgets",
        {BuildPaths::widgetsProgram(), "--widget", "app.tolvi.glass:medium@20,20", "--widget",
         "app.tolvi.allocation:large@400,20"},
        {"TZ=UTC", "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    std::optional<Platform::AccessibilityElement> application;
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return (application = layer->application(pid)).has_value(); }, 60.0,
                                          0.1))
        << session->programLog("widgets") << session->logs();
    // Every label and value of both views: the glass's verdict, the allocation's row with its
    // durations among them.
    const auto missing = [&](const std::vector<AccessibleNode>& walked) {
        std::vector<std::string> left;
        for (const std::vector<std::string>* texts : {&glassTexts, &allocationTexts})
            for (const std::string& text : *texts)
                if (!says(walked, text)) left.push_back(text);
        return left;
    };
    std::vector<AccessibleNode> nodes;
    DesktopSession::waitUntil(
        [&] {
            nodes = ::Testing::accessibleTree(*layer, *application);
            return missing(nodes).empty();
        },
        60.0, 0.2);
    EXPECT_TRUE(missing(nodes).empty()) << ::testing::PrintToString(missing(nodes)) << "\n"
                                        << session->programLog("widgets");
    EXPECT_TRUE(says(nodes, "注意力分散"));
    EXPECT_TRUE(says(nodes, "25分, 深度工作 15分"));
}

}  // namespace
}  // namespace WidgetExtension::Host
