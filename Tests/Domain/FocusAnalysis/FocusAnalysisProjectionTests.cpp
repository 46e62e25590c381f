#include "AnalysisFixtures.hpp"

#include <gtest/gtest.h>

using namespace Domain;
using namespace Domain::AnalysisTesting;
using Outcome = FocusAnalysis::Attempt::Outcome;

namespace {

Assessment attemptOn(std::string id, std::string title, std::string taskID, Instant startedAt) {
    return Assessment({.id = std::move(id),
                       .anchor = material("Editor", std::move(title), std::move(taskID), startedAt),
                       .cognition = demanding,
                       .startedAt = startedAt});
}

// A working day, analysed at 15:00:20:
//   09:00-10:40 code (deep work, then left for the chat), 10:40-10:50 chat, 10:50-11:30 code
//   (interrupted), 12:00-12:05 a task that is not listed, 13:00-13:30 docs (a short attempt),
//   14:00-15:10 docs (an open attempt since 14:40), a film played 12:10-12:40.
FocusAnalysis::Source workingDay() {
    auto day = source(clock(15, 0, 20));
    day.version = {*Platform::Uuid::parse("0190A3C1-5E2B-7C3D-8E4F-0123456789AB"), 42};
    day.tasks = {task("chat", "General"), task("code", "main.cpp"), task("docs", "Guide"), task("film", "Trailer"),
                 task("idle", "Unused")};
    day.foreground = {
        span("code", clock(9), clock(10)),          span("code", clock(10), clock(10, 40)),
        span("chat", clock(10, 40), clock(10, 50)), span("code", clock(10, 50), clock(11, 30)),
        span("ghost", clock(12), clock(12, 5)),     span("docs", clock(13), clock(13, 30)),
        span("docs", clock(14), clock(15, 10)),
    };
    day.playback = {span("film", clock(12, 10), clock(12, 40)), span("chat", clock(10, 40), clock(10, 45))};

    auto yesterday = attemptOn("A0-yesterday", "old.cpp", "code", clock(-2));
    yesterday.closedAt = clock(-1, 30);

    auto deep = attemptOn("A1-deep", "main.cpp", "code", clock(9));
    deep.qualifiedAt = clock(9, 40);
    deep.closedAt = clock(10, 40);
    deep.closure = Assessment::Closure::unrelated;
    deep.departure = material("Chat", "General", "chat", clock(10, 40));
    deep.departureConfidence = 0.9;

    auto interrupted = attemptOn("A2-interrupted", "main.cpp", "code", clock(10, 50));
    interrupted.closedAt = clock(11, 30);
    interrupted.closure = Assessment::Closure::unrelated;
    interrupted.departure = material("Browser", "Docs", "docs", clock(11, 30));
    interrupted.departureConfidence = 0.8;

    auto shortAttempt = attemptOn("A3-short", "Guide", "docs", clock(13));
    shortAttempt.closedAt = clock(13, 20);

    auto open = attemptOn("A4-open", "Guide", "docs", clock(14, 40));

    day.proofs = {
        proof(open, {range(clock(14, 40), clock(15, 0, 20))}, clock(15, 0, 20)),
        proof(yesterday, {range(clock(-2), clock(-1, 30))}, clock(-1, 30)),
        proof(deep, {range(clock(9), clock(10, 40))}, clock(10, 40)),
        proof(interrupted, {range(clock(10, 50), clock(11, 30))}, clock(11, 30)),
        proof(shortAttempt, {range(clock(13), clock(13, 20))}, clock(13, 20)),
    };
    return day;
}

FocusAnalysis::Attempt row(std::string id, Instant startedAt, std::string title, std::string taskID, double seconds,
                           Outcome outcome, bool running = false) {
    return {.id = std::move(id), .startedAt = startedAt, .app = "Editor", .title = std::move(title),
            .taskID = std::move(taskID), .seconds = seconds, .outcome = outcome, .running = running};
}

}  // namespace

TEST(AnalysisDay, ProjectsAWholeDay) {
    const auto day = workingDay();
    const auto result = FocusAnalysis::project(day, std::nullopt, true);

    EXPECT_EQ(result.day, today);
    EXPECT_EQ(result.asOf, clock(15, 0, 20));
    EXPECT_EQ(result.version, day.version);

    EXPECT_EQ(result.timeline.foreground,
              (std::vector{range(clock(9), clock(11, 30)), range(clock(12), clock(12, 5)),
                           range(clock(13), clock(13, 30)), range(clock(14), clock(15, 0, 20))}));
    EXPECT_EQ(result.timeline.deepWork, (std::vector{range(clock(9), clock(10, 40))}));
    EXPECT_EQ(result.timeline.playback,
              (std::vector{range(clock(10, 40), clock(10, 45)), range(clock(12, 10), clock(12, 40))}));
    EXPECT_FALSE(result.timeline.ongoing);
    EXPECT_EQ(result.timeline.foregroundSeconds(), 14720);

    EXPECT_EQ(result.allocation, (std::vector<FocusAnalysis::Allocation>{
                                     {task("code", "main.cpp"), 8400, 6000, 0},
                                     {task("docs", "Guide"), 5420, 0, 0},
                                     {task("chat", "General"), 600, 0, 300},
                                     {task("film", "Trailer"), 0, 0, 1800},
                                 }));

    EXPECT_EQ(result.visits.bins, (std::vector<std::int64_t>{2, 1, 1, 2}));

    auto interrupted = row("A2-interrupted", clock(10, 50), "main.cpp", "code", 2400, Outcome::interrupted);
    interrupted.departure = FocusAnalysis::Attempt::Departure{"Browser", "Docs", "docs", clock(11, 30)};
    EXPECT_EQ(result.attempts, (std::vector<FocusAnalysis::Attempt>{
                                   row("A1-deep", clock(9), "main.cpp", "code", 6000, Outcome::deepWork),
                                   interrupted,
                                   row("A3-short", clock(13), "Guide", "docs", 1200, Outcome::short_),
                                   row("A4-open", clock(14, 40), "Guide", "docs", 1220, Outcome::pending, true),
                               }));

    EXPECT_EQ(result.reasons, (FocusAnalysis::Reasons{.deepWork = 1, .pending = 1, .judging = 0, .unentered = 2,
                                                      .unconfirmed = 0, .causes = {1, 1, 0, 0},
                                                      .confirmedSeconds = 10820, .unconfirmedSeconds = 3900}));
    EXPECT_FALSE(result.overlappingTasks);
    EXPECT_EQ(result.nextChange, clock(15, 1));

    // The projection is a pure function of its arguments.
    EXPECT_EQ(FocusAnalysis::project(day, std::nullopt, true), result);
}

TEST(AnalysisDay, UnhealthyCaptureChangesOnlyWhatIsLive) {
    const auto day = workingDay();
    const auto healthy = FocusAnalysis::project(day, std::nullopt, true);
    const auto unhealthy = FocusAnalysis::project(day, std::nullopt, false);

    // The open attempt can no longer be pending; with no ending it is unconfirmed.
    auto expected = healthy.suspended();
    expected.attempts[3].outcome = Outcome::unconfirmed;
    expected.reasons.pending = 0;
    expected.reasons.unconfirmed = 1;
    EXPECT_EQ(unhealthy, expected);

    // A running deep-work attempt makes the day ongoing only while healthy.
    auto live = day;
    auto running = attemptOn("A5-running", "Guide", "docs", clock(14));
    running.qualifiedAt = clock(14, 30);
    live.proofs.push_back(proof(running, {range(clock(14), clock(15, 0, 20))}, clock(15, 5)));
    auto liveResult = FocusAnalysis::project(live, std::nullopt, true);
    EXPECT_TRUE(liveResult.timeline.ongoing);
    EXPECT_EQ(liveResult.timeline.deepWork,
              (std::vector{range(clock(9), clock(10, 40)), range(clock(14), clock(15, 0, 20))}));
    auto liveUnhealthy = FocusAnalysis::project(live, std::nullopt, false);
    EXPECT_FALSE(liveUnhealthy.timeline.ongoing);
    EXPECT_EQ(liveUnhealthy.nextChange, std::nullopt);
    for (const auto& attempt : liveUnhealthy.attempts) EXPECT_FALSE(attempt.running) << attempt.id;
    EXPECT_EQ(liveUnhealthy.timeline, (FocusAnalysis::Timeline{liveResult.timeline.foreground,
                                                               liveResult.timeline.deepWork,
                                                               liveResult.timeline.playback, false}));
    EXPECT_EQ(liveUnhealthy.allocation, liveResult.allocation);
    EXPECT_EQ(liveUnhealthy.visits, liveResult.visits);
}
