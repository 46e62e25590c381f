#include "WidgetExtension/Provider.hpp"

#include "FocusWidgets/FocusWidgetKind.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "FocusWidgets/WidgetTestSupport.hpp"
#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "WidgetExtension/EntryView.hpp"
#include "WidgetExtension/FocusWidgetView.hpp"
#include "WidgetExtension/WidgetDescriptor.hpp"
#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace WidgetExtension {
namespace {

using FocusWidgets::Artwork;
using FocusWidgets::ChartSnapshot;
using FocusWidgets::SnapshotIssue;
using FocusWidgets::StatisticsSnapshot;
using FocusWidgets::Testing::TemporaryDirectory;
using Localization::Language;
using Platform::Calendar;
using Platform::Instant;
using Testing::iso;

const Calendar providerBerlin("Europe/Berlin");

// A provider at a fixed instant (in Berlin unless told) over one folder, counting its reads of the
// folder.
struct FixedProvider {
    Instant now;
    std::optional<std::filesystem::path> directory;
    int directoryReads = 0;
    Calendar calendar = providerBerlin;

    Provider provider() {
        return Provider(Provider::Environment{
            .now = [this] { return now; },
            .calendar = [this] { return calendar; },
            .directory =
                [this] {
                    ++directoryReads;
                    return directory;
                },
        });
    }
};

Artwork glassAt(Instant at, std::optional<Instant> expiry) {
    Artwork glass = Artwork::fromActivities({}, {}, at, providerBerlin, false);
    glass.focusExpiration = expiry;
    return glass;
}

StatisticsSnapshot snapshotAt(Instant updatedAt, std::optional<Instant> expiry = std::nullopt) {
    StatisticsSnapshot snapshot;
    snapshot.updatedAt = updatedAt;
    snapshot.language = Language::simplifiedChinese;
    snapshot.glass = glassAt(updatedAt, expiry);
    snapshot.charts = ChartSnapshot::empty(updatedAt, providerBerlin);
    snapshot.notice = "需要授权辅助功能。";
    return snapshot;
}

std::vector<Instant> dates(const Timeline& timeline) {
    std::vector<Instant> result;
    for (const Entry& entry : timeline.entries) result.push_back(entry.date);
    return result;
}

TEST(ProviderTests, TimelineInstantsAndReload) {
    ::LanguageScope language(Language::simplifiedChinese);
    struct Case {
        const char* name;
        const char* now;
        const char* updatedAt;
        std::optional<const char*> expiry;
        std::vector<const char*> entries;
        const char* reload;
    };
    // Berlin is at +02:00 in June.
    const std::vector<Case> cases{
        {"an hour after the snapshot lies past midnight", "2026-06-10T23:50:00+02:00", "2026-06-10T23:40:00+02:00",
         std::nullopt, {"2026-06-10T23:50:00+02:00", "2026-06-11T00:00:00+02:00"}, "2026-06-11T00:00:00+02:00"},
        {"glass expiry and the snapshot's hour", "2026-06-10T10:00:00+02:00", "2026-06-10T09:30:00+02:00",
         "2026-06-10T10:05:00+02:00",
         {"2026-06-10T10:00:00+02:00", "2026-06-10T10:05:00+02:00", "2026-06-10T10:30:00+02:00",
          "2026-06-11T00:00:00+02:00"},
         "2026-06-10T10:15:00+02:00"},
        {"an old snapshot adds nothing", "2026-06-10T10:00:00+02:00", "2026-06-10T08:30:00+02:00", std::nullopt,
         {"2026-06-10T10:00:00+02:00", "2026-06-11T00:00:00+02:00"}, "2026-06-10T10:15:00+02:00"},
        {"an expiry at now adds no second entry", "2026-06-10T10:00:00+02:00", "2026-06-10T09:30:00+02:00",
         "2026-06-10T10:00:00+02:00",
         {"2026-06-10T10:00:00+02:00", "2026-06-10T10:30:00+02:00", "2026-06-11T00:00:00+02:00"},
         "2026-06-10T10:15:00+02:00"},
        {"an expiry past midnight adds nothing", "2026-06-10T23:55:00+02:00", "2026-06-10T23:50:00+02:00",
         "2026-06-11T00:05:00+02:00", {"2026-06-10T23:55:00+02:00", "2026-06-11T00:00:00+02:00"},
         "2026-06-11T00:00:00+02:00"},
        {"the hour after the snapshot exactly at now", "2026-06-10T10:00:00+02:00", "2026-06-10T09:00:00+02:00",
         std::nullopt, {"2026-06-10T10:00:00+02:00", "2026-06-11T00:00:00+02:00"}, "2026-06-10T10:15:00+02:00"},
        // The night the clocks go back: the day has 25 hours, midnight comes from the calendar.
        {"midnight by the calendar on a 25-hour day", "2026-10-25T23:00:00+01:00", "2026-10-25T22:55:00+01:00",
         std::nullopt, {"2026-10-25T23:00:00+01:00", "2026-10-25T23:55:00+01:00", "2026-10-26T00:00:00+01:00"},
         "2026-10-25T23:15:00+01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        const StatisticsSnapshot snapshot =
            snapshotAt(iso(c.updatedAt), c.expiry ? std::optional<Instant>(iso(*c.expiry)) : std::nullopt);
        FocusWidgets::StatisticsSnapshotStore::write(snapshot, folder.path());
        FixedProvider fixed{.now = iso(c.now), .directory = folder.path()};

        const Timeline timeline = fixed.provider().timeline();

        std::vector<Instant> expected;
        for (const char* entry : c.entries) expected.push_back(iso(entry));
        EXPECT_EQ(dates(timeline), expected);
        EXPECT_EQ(timeline.reloadAfter, iso(c.reload));
        for (const Entry& entry : timeline.entries) {
            EXPECT_EQ(entry.charts, snapshot.charts);
            EXPECT_EQ(entry.glass, snapshot.glass);
            EXPECT_EQ(entry.notice, snapshot.notice);
            EXPECT_FALSE(entry.issue);
        }
        EXPECT_EQ(fixed.directoryReads, 1);
    }
}

TEST(ProviderTests, OnADayThatStartsAfterASkippedMidnightTheLastEntryIsTheNextMidnight) {
    // The zone skipped this day's midnight: the day runs from 01:00 to the next midnight, 23 hours.
    FixedProvider fixed{.now = iso("2018-11-04T12:00:00-02:00"),
                        .directory = std::nullopt,
                        .calendar = Calendar("America/Sao_Paulo")};
    const Timeline timeline = fixed.provider().timeline();
    EXPECT_EQ(dates(timeline), (std::vector<Instant>{iso("2018-11-04T12:00:00-02:00"), iso("2018-11-05T00:00:00-02:00")}));
}

TEST(ProviderTests, WithoutASnapshotEveryEntryCarriesTheIssue) {
    TemporaryDirectory folder;
    FixedProvider fixed{.now = iso("2026-06-10T10:00:00+02:00"), .directory = folder.path()};
    const Timeline timeline = fixed.provider().timeline();
    EXPECT_EQ(dates(timeline), (std::vector<Instant>{iso("2026-06-10T10:00:00+02:00"), iso("2026-06-11T00:00:00+02:00")}));
    EXPECT_EQ(timeline.reloadAfter, iso("2026-06-10T10:15:00+02:00"));
    for (const Entry& entry : timeline.entries) {
        ASSERT_TRUE(entry.issue);
        EXPECT_EQ(*entry.issue, SnapshotIssue::missing());
        EXPECT_FALSE(entry.charts);
        EXPECT_FALSE(entry.glass);
        EXPECT_FALSE(entry.notice);
    }

    fixed.directory.reset();
    const Entry entry = fixed.provider().snapshot();
    EXPECT_EQ(entry.date, fixed.now);
    ASSERT_TRUE(entry.issue);
    EXPECT_EQ(*entry.issue, SnapshotIssue::unavailable());
}

TEST(ProviderTests, SnapshotRequestReadsAgainAndPlaceholderReadsNothing) {
    ::LanguageScope language(Language::simplifiedChinese);
    TemporaryDirectory folder;
    FixedProvider fixed{.now = iso("2026-06-10T10:00:00+02:00"), .directory = folder.path()};

    const Entry placeholder = fixed.provider().placeholder();
    EXPECT_EQ(fixed.directoryReads, 0);
    EXPECT_EQ(placeholder.date, fixed.now);
    EXPECT_EQ(placeholder.charts, ChartSnapshot::empty(fixed.now, providerBerlin));
    EXPECT_FALSE(placeholder.glass || placeholder.issue || placeholder.notice);

    EXPECT_TRUE(fixed.provider().snapshot().issue);
    const StatisticsSnapshot snapshot = snapshotAt(iso("2026-06-10T09:30:00+02:00"));
    FocusWidgets::StatisticsSnapshotStore::write(snapshot, folder.path());
    const Entry entry = fixed.provider().snapshot();
    EXPECT_EQ(fixed.directoryReads, 2);
    EXPECT_EQ(entry.date, fixed.now);
    EXPECT_EQ(entry.charts, snapshot.charts);
    EXPECT_EQ(entry.glass, snapshot.glass);
    EXPECT_EQ(entry.notice, snapshot.notice);
    EXPECT_FALSE(entry.issue);
}

TEST(ProviderTests, ReadSnapshotSetsTheLanguageOnlyOnSuccess) {
    ::LanguageScope restore(Language::english);
    Testing::ZoneScope zone("Europe/Berlin");
    TemporaryDirectory folder;
    const Instant now = iso("2026-06-10T10:00:00+02:00");
    StatisticsSnapshot japanese = snapshotAt(now);
    japanese.language = Language::japanese;
    FocusWidgets::StatisticsSnapshotStore::write(japanese, folder.path());

    const SnapshotRead read = readSnapshot(folder.path());
    ASSERT_TRUE(read.snapshot);
    EXPECT_FALSE(read.issue);
    EXPECT_EQ(Localization::preference(), Language::japanese);
    // Names, prompts and charts now speak Japanese, whatever the system's language.
    EXPECT_EQ(widgetDescriptors().front().displayName, "集中");
    EXPECT_EQ(configuration(FocusWidgets::FocusWidgetKind::visits).displayName, "連続アクセスの長さ");
    const Entry prompt{.date = now, .issue = SnapshotIssue::missing()};
    const WidgetScene promptScene = ChartEntryView(WidgetFamily::systemLarge, FocusWidgets::FocusWidgetKind::timeline,
                                                   prompt, providerBerlin)
                                        .body(familySize(WidgetFamily::systemLarge));
    EXPECT_EQ(promptScene.texts("prompt.action"), std::vector<std::string>{"トルヴィを開いてデータを同期"});
    EXPECT_EQ(promptScene.texts("prompt.message"), std::vector<std::string>{"読み込める統計記録はまだありません"});
    const Entry charted{.date = now, .charts = read.snapshot->charts};
    const WidgetScene chartScene = widgetScene(configuration(FocusWidgets::FocusWidgetKind::allocation),
                                               WidgetFamily::systemLarge, charted, providerBerlin);
    EXPECT_EQ(chartScene.accessibility.label, "時間の使い道");

    // A failed read leaves the preference as it was.
    std::filesystem::remove(folder / std::string(FocusWidgets::StatisticsSnapshotStore::fileName));
    EXPECT_TRUE(readSnapshot(folder.path()).issue);
    EXPECT_FALSE(readSnapshot(std::nullopt).snapshot);
    EXPECT_EQ(Localization::preference(), Language::japanese);

    // A snapshot without a language clears it: the system's language again.
    StatisticsSnapshot unset = snapshotAt(now);
    unset.language.reset();
    FocusWidgets::StatisticsSnapshotStore::write(unset, folder.path());
    EXPECT_TRUE(readSnapshot(folder.path()).snapshot);
    EXPECT_EQ(Localization::preference(), std::nullopt);
}

}  // namespace
}  // namespace WidgetExtension
