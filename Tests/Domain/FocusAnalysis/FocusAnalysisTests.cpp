#include "AnalysisFixtures.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Domain;
using namespace Domain::AnalysisTesting;
using Cause = FocusAnalysis::Cause;

TEST(AnalysisSource, EstimatesItsSize) {
    auto spans = source(clock(12));
    spans.foreground = {span("a", clock(9), clock(10))};
    spans.playback = {span("a", clock(9), clock(10))};

    auto latin = source(clock(12));
    latin.tasks = {task("t", "abc")};
    latin.tasks[0].identity = "xy";

    auto cyrillic = source(clock(12));
    cyrillic.tasks = {task("t", "абв")};  // three letters, six bytes
    cyrillic.tasks[0].identity = "";

    auto assessment = attempt("A", clock(9));
    auto checked = material("Editor", "draft.md", std::nullopt, clock(9));
    checked.excerpt = "abcd";
    checked.interactions = {"ab", "c"};
    assessment.checks = {Assessment::Check{checked, 0.9}};
    auto proved = source(clock(12));
    proved.proofs = {proof(assessment, {range(clock(9), clock(10)), range(clock(11), clock(12))}, clock(12))};

    const auto empty = source(clock(12));
    struct Case {
        const char* name;
        const FocusAnalysis::Source& analysed;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"empty", empty, 0},
        {"one foreground and one playback span", spans, 320},
        {"task abc / xy", latin, 1029},
        {"non-Latin title counts bytes", cyrillic, 1030},
        {"proof with two ranges and one check", proved, 1024 + 128 + 512 + 4 + 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.analysed.estimatedBytes(), c.bytes) << c.name;
}

TEST(AnalysisRecords, CausesAndCounters) {
    EXPECT_EQ(FocusAnalysis::cause(0), Cause::short_);
    EXPECT_EQ(FocusAnalysis::cause(3), Cause::away);
    EXPECT_EQ(FocusAnalysis::cause(4), std::nullopt);
    EXPECT_EQ(FocusAnalysis::cause(-1), std::nullopt);
    EXPECT_EQ(FocusAnalysis::allCauses,
              (std::array{Cause::short_, Cause::interruption, Cause::shallow, Cause::away}));

    FocusAnalysis::Reasons reasons{.deepWork = 1, .pending = 2, .judging = 3, .unentered = 4, .unconfirmed = 5,
                                   .causes = {1, 1, 0, 2}};
    EXPECT_EQ(reasons.total(), 15);
    EXPECT_EQ(reasons.count(static_cast<std::int64_t>(Cause::away)), 2);
    EXPECT_EQ(reasons.count(-1), 0);
    EXPECT_EQ(reasons.count(4), 0);
    EXPECT_EQ((FocusAnalysis::Visits{{1, 2, 3, 4}}.total()), 10);

    // Counters read from a file never overflow their sums.
    reasons.deepWork = reasons.pending = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(reasons.total(), std::numeric_limits<std::int64_t>::max());
}

TEST(AnalysisRecords, VersionsCompareAndHashByBothFields) {
    auto store = *Platform::Uuid::parse("0190A3C1-5E2B-7C3D-8E4F-0123456789AB");
    FocusAnalysis::Version a{store, 7}, same{store, 7}, later{store, 8};
    EXPECT_EQ(a, same);
    EXPECT_EQ(std::hash<FocusAnalysis::Version>{}(a), std::hash<FocusAnalysis::Version>{}(same));
    EXPECT_NE(a, later);
    EXPECT_NE(a, (FocusAnalysis::Version{Platform::Uuid{}, 7}));
    std::unordered_set<FocusAnalysis::Version> versions{a, same, later};
    EXPECT_EQ(versions.size(), 2u);
}

TEST(AnalysisRecords, SuspendedStopsEverythingLiveAndIsIdempotent) {
    FocusAnalysis::Result result;
    result.timeline.ongoing = true;
    result.timeline.foreground = {range(clock(9), clock(10))};
    result.attempts = {FocusAnalysis::Attempt{.id = "A", .seconds = 60, .outcome = FocusAnalysis::Attempt::Outcome::pending, .running = true},
                       FocusAnalysis::Attempt{.id = "B", .outcome = FocusAnalysis::Attempt::Outcome::deepWork, .running = true}};
    result.reasons.pending = 1;
    result.overlappingTasks = true;
    result.nextChange = clock(10, 1);

    auto expected = result;
    expected.timeline.ongoing = false;
    expected.attempts[0].running = false;
    expected.attempts[1].running = false;
    expected.nextChange.reset();

    EXPECT_EQ(result.suspended(), expected);
    EXPECT_EQ(result.suspended().suspended(), result.suspended());
}

TEST(AnalysisJson, RoundTripsWithTheSharedKeys) {
    FocusAnalysis::Timeline timeline{.foreground = {range(clock(9), clock(10, 30))},
                                     .deepWork = {range(clock(9), clock(9, 45))},
                                     .playback = {},
                                     .ongoing = true};
    auto timelineJson = timeline.toJson();
    EXPECT_EQ(timelineJson, Platform::Json::parse(R"({"foreground":[{"start":32400,"end":37800}],
        "deepWork":[{"start":32400,"end":35100}],"playback":[],"ongoing":true})"));
    EXPECT_EQ(FocusAnalysis::Timeline::fromJson(timelineJson), timeline);

    FocusAnalysis::Visits visits{{3, 0, 1, 0}};
    EXPECT_EQ(visits.toJson(), Platform::Json::parse(R"({"bins":[3,0,1,0]})"));
    EXPECT_EQ(FocusAnalysis::Visits::fromJson(Platform::Json::parse(R"({"bins":[1,2]})")).bins,
              (std::vector<std::int64_t>{1, 2}));

    FocusAnalysis::Reasons reasons{.deepWork = 1, .pending = 0, .judging = 0, .unentered = 2, .unconfirmed = 1,
                                   .causes = {1, 0, 0, 1}, .confirmedSeconds = 1800.5, .unconfirmedSeconds = 60};
    auto reasonsJson = reasons.toJson();
    EXPECT_EQ(reasonsJson, Platform::Json::parse(R"({"deepWork":1,"pending":0,"judging":0,"unentered":2,
        "unconfirmed":1,"causes":[1,0,0,1],"confirmedSeconds":1800.5,"unconfirmedSeconds":60})"));
    EXPECT_EQ(FocusAnalysis::Reasons::fromJson(reasonsJson), reasons);
}

TEST(AnalysisJson, ReasonsToleratesOnlyAMissingJudging) {
    const auto full = Platform::Json::parse(R"({"deepWork":1,"pending":2,"judging":3,"unentered":0,
        "unconfirmed":0,"causes":[0,0,0,0],"confirmedSeconds":0,"unconfirmedSeconds":0})");

    auto withoutJudging = full;
    withoutJudging.erase("judging");
    EXPECT_EQ(FocusAnalysis::Reasons::fromJson(withoutJudging).judging, 0);
    auto nullJudging = full;
    nullJudging["judging"] = nullptr;
    EXPECT_EQ(FocusAnalysis::Reasons::fromJson(nullJudging).judging, 0);

    for (const char* key : {"deepWork", "pending", "unentered", "unconfirmed", "causes", "confirmedSeconds",
                            "unconfirmedSeconds"}) {
        auto missing = full;
        missing.erase(key);
        EXPECT_THROW(FocusAnalysis::Reasons::fromJson(missing), Platform::DecodingError) << key;
    }
    auto wrongType = full;
    wrongType["pending"] = "2";
    EXPECT_THROW(FocusAnalysis::Reasons::fromJson(wrongType), Platform::DecodingError);
}

TEST(AnalysisJson, TimelineAndVisitsRequireEveryKey) {
    const auto timeline = Platform::Json::parse(R"({"foreground":[],"deepWork":[],"playback":[],"ongoing":false})");
    for (const char* key : {"foreground", "deepWork", "playback", "ongoing"}) {
        auto missing = timeline;
        missing.erase(key);
        EXPECT_THROW(FocusAnalysis::Timeline::fromJson(missing), Platform::DecodingError) << key;
    }
    auto badRange = timeline;
    badRange["foreground"] = Platform::Json::parse(R"([{"start":1}])");
    EXPECT_THROW(FocusAnalysis::Timeline::fromJson(badRange), Platform::DecodingError);
    EXPECT_THROW(FocusAnalysis::Visits::fromJson(Platform::Json::parse("{}")), Platform::DecodingError);
    EXPECT_THROW(FocusAnalysis::Visits::fromJson(Platform::Json::parse(R"({"bins":[1.5]})")),
                 Platform::DecodingError);
}
