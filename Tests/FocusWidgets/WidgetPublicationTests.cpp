#include "FocusWidgets/WidgetPublication.hpp"

#include "FocusWidgets/WidgetTestSupport.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace FocusWidgets;
using namespace FocusWidgets::Testing;
using Localization::Language;

namespace {

const Platform::Calendar widgetPublicationBerlin("Europe/Berlin");
const Instant T = iso("2026-06-10T12:00:00+02:00");

// A snapshot at `at` with the empty charts of that day (their `asOf` at `at`).
StatisticsSnapshot snapshot(Instant at, std::optional<std::string> notice = std::nullopt,
                            std::optional<Language> language = Language::english) {
    StatisticsSnapshot result = StatisticsSnapshot::withSpans({.works = {}, .at = at, .language = language,
                                                               .spans = std::nullopt, .running = false,
                                                               .charts = ChartSnapshot::empty(at, widgetPublicationBerlin)});
    result.notice = std::move(notice);
    return result;
}

}  // namespace

TEST(WidgetPublication, ANewRecordIsDueAndPublishesItsFirstSnapshot) {
    WidgetPublication publication;
    EXPECT_EQ(publication.attemptedAt, Instant::distantPast());
    EXPECT_EQ(publication.publishedAt, Instant::distantPast());
    EXPECT_TRUE(publication.isDue(T, false));
    EXPECT_TRUE(publication.shouldPublish(snapshot(T), false));
    EXPECT_EQ(publication.attemptedAt, T);
}

TEST(WidgetPublication, SpacingHeartbeatAndContent) {
    struct Row {
        const char* name;
        double after;  // seconds after the write at T
        std::optional<std::string> notice;
        std::optional<Language> language;
        bool force;
        bool due;
        bool publish;
        double attemptedAfter;  // where `attemptedAt` is afterwards, seconds after T
    };
    const Row rows[] = {
        {"299 s later", 299, std::nullopt, Language::english, false, false, false, 0},
        {"300 s later, the same content", 300, std::nullopt, Language::english, false, true, false, 300},
        {"899 s later, the same content", 899, std::nullopt, Language::english, false, true, false, 899},
        {"900 s later, the same content", 900, std::nullopt, Language::english, false, true, true, 900},
        {"300 s later, a notice", 300, "Grant Accessibility permission.", Language::english, false, true, true, 300},
        {"300 s later, another language", 300, std::nullopt, Language::german, false, true, true, 300},
        {"300 s later, no language", 300, std::nullopt, std::nullopt, false, true, true, 300},
        {"1 s later, forced", 1, std::nullopt, Language::english, true, true, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WidgetPublication publication;
        publication.didPublish(snapshot(T));
        EXPECT_EQ(publication.attemptedAt, T);
        EXPECT_EQ(publication.publishedAt, T);
        const StatisticsSnapshot next = snapshot(T + row.after, row.notice, row.language);
        EXPECT_EQ(publication.isDue(next.updatedAt, row.force), row.due);
        EXPECT_EQ(publication.shouldPublish(next, row.force), row.publish);
        EXPECT_EQ(publication.attemptedAt, T + row.attemptedAfter);
        EXPECT_EQ(publication.publishedAt, T);
        EXPECT_EQ(publication.previous, snapshot(T));
    }
}

TEST(WidgetPublication, TheHeartbeatCountsFromTheLastWriteNotTheLastAttempt) {
    WidgetPublication publication;
    publication.didPublish(snapshot(T));
    EXPECT_FALSE(publication.shouldPublish(snapshot(T + 300), false));
    publication.didCheck(T + 300);
    EXPECT_FALSE(publication.shouldPublish(snapshot(T + 600), false));
    publication.didCheck(T + 600);
    EXPECT_FALSE(publication.isDue(T + 899, false));
    EXPECT_TRUE(publication.shouldPublish(snapshot(T + 900), false));
}

TEST(WidgetPublication, FailuresAreKeptUntilAWriteOrACheck) {
    WidgetPublication publication;
    publication.didPublish(snapshot(T));
    publication.didFail(std::make_exception_ptr(std::runtime_error("disk full")), T + 10);
    EXPECT_EQ(publication.failure, "disk full");
    EXPECT_EQ(publication.attemptedAt, T + 10);
    EXPECT_EQ(publication.publishedAt, T);
    EXPECT_EQ(publication.previous, snapshot(T));

    // The store moved while the snapshot was built: not a failure to show.
    publication.didFail(std::make_exception_ptr(Domain::AnalysisNotReady()), T + 20);
    EXPECT_EQ(publication.failure, "disk full");
    EXPECT_EQ(publication.attemptedAt, T + 20);

    publication.didFail(std::make_exception_ptr(Platform::SystemError(28, "write")), T + 30);
    EXPECT_EQ(publication.failure, Platform::SystemError(28, "write").message());

    publication.didCheck(T + 40);
    EXPECT_EQ(publication.failure, std::nullopt);
    EXPECT_EQ(publication.attemptedAt, T + 40);

    publication.didFail(std::make_exception_ptr(std::runtime_error("again")), T + 50);
    publication.didPublish(snapshot(T + 60));
    EXPECT_EQ(publication.failure, std::nullopt);
    EXPECT_EQ(publication.publishedAt, T + 60);
}

TEST(WidgetPublication, AWallClockSetBackAnHourMovesTheMarksBackAndSpacingCountsFromThere) {
    WidgetPublication publication;
    publication.didPublish(snapshot(T));
    const Instant back = T + 10 - 3600;
    EXPECT_FALSE(publication.isDue(back, false)) << "the spacing starts again at the setting back";
    EXPECT_EQ(publication.attemptedAt, back);
    EXPECT_EQ(publication.publishedAt, back);
    EXPECT_FALSE(publication.isDue(back + 299, false));
    EXPECT_TRUE(publication.isDue(back + 300, false)) << "not an hour later";
    EXPECT_FALSE(publication.shouldPublish(snapshot(back + 300), false)) << "the same content";
    publication.didCheck(back + 300);
    EXPECT_TRUE(publication.shouldPublish(snapshot(back + 900), false)) << "the heartbeat counts from there too";
}
