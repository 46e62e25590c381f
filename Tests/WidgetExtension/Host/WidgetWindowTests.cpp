// First: the Asio headers it brings use the name `emit`, which Qt's headers define as a macro.
#include "FocusWidgets/WidgetTestSupport.hpp"

#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "WidgetExtension/Host/WidgetWindow.hpp"
#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace WidgetExtension::Host {
namespace {

using FocusWidgets::Testing::TemporaryDirectory;
using Localization::Language;
using Platform::Calendar;
using Platform::Instant;
using Testing::iso;

const Calendar berlin("Europe/Berlin");

// A window over a snapshot folder, with a clock the test sets and a count of the provider's reads.
struct Bench {
    explicit Bench(Instant start) : now(start) {}

    TemporaryDirectory folder;
    Instant now;
    int reads = 0;

    WidgetWindow::Environment environment() {
        return WidgetWindow::Environment{
            .provider = Provider(Provider::Environment{
                .now = [this] { return now; },
                .calendar = [] { return berlin; },
                .directory =
                    [this]() -> std::optional<std::filesystem::path> {
                        ++reads;
                        return folder.path();
                    },
            }),
            .now = [this] { return now; },
            .calendar = [] { return berlin; },
        };
    }
};

TEST(WidgetWindowTests, DescribesItsWidget) {
    ::LanguageScope language(Language::simplifiedChinese);
    Bench bench(iso("2026-06-10T10:00:00+02:00"));
    const WidgetDescriptor timeline = configuration(FocusWidgets::FocusWidgetKind::timeline);
    const WidgetWindow window(timeline, WidgetFamily::systemLarge, bench.environment());
    EXPECT_EQ(window.windowTitle().toStdString(), "今日时间线");
    EXPECT_EQ(window.accessibleDescription().toStdString(), "前台 · 深度工作 · 播放");
    EXPECT_EQ(window.size(), QSize(344, 368));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    EXPECT_EQ(bench.reads, 0);
}

TEST(WidgetWindowTests, ShowsEachEntryAtItsDateAndAsksAgainAtTheReloadInstant) {
    ::LanguageScope language(Language::simplifiedChinese);
    Testing::ZoneScope zone("Europe/Berlin");
    Bench bench(iso("2026-06-10T10:00:00+02:00"));
    // A little interference and deep work running until 10:05.
    FocusWidgets::StatisticsSnapshot snapshot;
    snapshot.updatedAt = iso("2026-06-10T09:30:00+02:00");
    snapshot.language = Language::simplifiedChinese;
    snapshot.glass = FocusWidgets::Artwork::fromActivities({}, {}, snapshot.updatedAt, berlin, false);
    snapshot.glass->debt = 3;
    snapshot.glass->peak = 3;
    snapshot.glass->focusExpiration = iso("2026-06-10T10:05:00+02:00");
    FocusWidgets::StatisticsSnapshotStore::write(snapshot, bench.folder.path());

    WidgetWindow window(glassConfiguration(), WidgetFamily::systemMedium, bench.environment());
    window.reload();
    EXPECT_EQ(bench.reads, 1);
    EXPECT_EQ(window.scene().texts("verdict"), std::vector<std::string>{"深度专注"});

    struct Step {
        const char* now;
        int reads;
        const char* verdict;
        // Seconds until the next look.
        int nextLook;
    };
    const std::vector<Step> steps{
        {"2026-06-10T10:04:30+02:00", 1, "深度专注", 30},   // the expiry within the minute
        {"2026-06-10T10:05:00+02:00", 1, "注意力分散", 60},  // the expiry's entry; the reload 10 minutes on
        {"2026-06-10T10:14:45+02:00", 1, "注意力分散", 15},
        {"2026-06-10T10:15:00+02:00", 2, "注意力分散", 60},  // the reload instant: a new timeline
        {"2026-06-10T11:20:00+02:00", 3, "注意力分散", 60},  // after a suspend: a new timeline at once
        {"2026-06-10T10:00:00+02:00", 4, "深度专注", 60},    // a clock set back: a new timeline at once
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        bench.now = iso(step.now);
        window.look();
        EXPECT_EQ(bench.reads, step.reads);
        EXPECT_EQ(window.scene().texts("verdict"), std::vector<std::string>{step.verdict});
        // One millisecond is added past the change; the timer may have started a moment ago.
        EXPECT_LE(window.nextLook(), step.nextLook * 1000 + 1);
        EXPECT_GT(window.nextLook(), step.nextLook * 1000 - 1000);
    }
}

}  // namespace
}  // namespace WidgetExtension::Host

namespace WidgetExtension::Host {
namespace {

// Every name, description and value under an accessible interface.
void collectTexts(QAccessibleInterface* at, std::vector<std::string>& texts, int depth = 0) {
    if (!at || depth > 10) return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        if (const QString text = at->text(kind); !text.isEmpty()) texts.push_back(text.toStdString());
    for (int child = 0; child < at->childCount(); ++child) collectTexts(at->child(child), texts, depth + 1);
}

bool holds(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

TEST(WidgetWindowTests, AScreenReaderReadsTheEntrysValuesAndFollowsTheNextEntry) {
    ::LanguageScope language(Language::simplifiedChinese);
    Testing::ZoneScope zone("Europe/Berlin");
    Bench bench(iso("2026-06-10T10:00:00+02:00"));
    FocusWidgets::StatisticsSnapshot snapshot;
    snapshot.updatedAt = iso("2026-06-10T09:30:00+02:00");
    snapshot.language = Language::simplifiedChinese;
    snapshot.glass = FocusWidgets::Artwork::fromActivities({}, {}, snapshot.updatedAt, berlin, false);
    snapshot.glass->debt = 3;
    snapshot.glass->peak = 3;
    snapshot.glass->focusExpiration = iso("2026-06-10T10:05:00+02:00");
    FocusWidgets::StatisticsSnapshotStore::write(snapshot, bench.folder.path());

    WidgetWindow window(glassConfiguration(), WidgetFamily::systemMedium, bench.environment());
    window.reload();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(accessible, nullptr);
    std::vector<std::string> texts;
    collectTexts(accessible, texts);
    // The widget's name, and the entry's verdict with what it says.
    EXPECT_TRUE(holds(texts, "专注")) << ::testing::PrintToString(texts);
    const auto says = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(says("深度专注")) << ::testing::PrintToString(texts);

    bench.now = iso("2026-06-10T10:05:00+02:00");
    window.look();
    texts.clear();
    collectTexts(accessible, texts);
    EXPECT_TRUE(says("注意力分散")) << ::testing::PrintToString(texts);
    EXPECT_FALSE(says("深度专注")) << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace WidgetExtension::Host
