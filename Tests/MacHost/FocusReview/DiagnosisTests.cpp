#include "MacHost/FocusReview/Diagnosis.hpp"

#include "MacHost/Timeline/TimelineTestSupport.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Outcome = Diagnosis::Outcome;
using DiagnosisAttempt = Diagnosis::Attempt;
using Domain::FocusAnalysis;

DiagnosisAttempt diagnosisAttempt(std::string app, double seconds, Outcome outcome = Outcome::interrupted) {
    DiagnosisAttempt made;
    made.id = app + std::to_string(seconds);
    made.app = std::move(app);
    made.seconds = seconds;
    made.outcome = outcome;
    return made;
}

DiagnosisAttempt departed(std::string app, double seconds, std::string toApp, std::string toTitle, double at,
                 std::optional<std::string> taskID = std::nullopt) {
    DiagnosisAttempt made = diagnosisAttempt(std::move(app), seconds);
    made.departure = DiagnosisAttempt::Departure{std::move(toApp), std::move(toTitle), std::move(taskID), Platform::Instant(at)};
    return made;
}

FocusAnalysis::Allocation allocation(std::string id, std::string appID, std::optional<std::string> page) {
    FocusAnalysis::Allocation made;
    made.task = Testing::task(std::move(id));
    made.task.appID = std::move(appID);
    if (page) made.task.object = Domain::Activity::Object{.page = Domain::Activity::ObservedText{.value = *page}};
    return made;
}

FocusAnalysis::Result diagnosisResult(std::vector<DiagnosisAttempt> attempts, std::vector<FocusAnalysis::Allocation> allocation = {}) {
    FocusAnalysis::Result made;
    made.attempts = std::move(attempts);
    made.allocation = std::move(allocation);
    return made;
}

TEST(DiagnosisTests, NoAttemptsGiveAnEmptyDiagnosis) {
    const Diagnosis diagnosis(diagnosisResult({}));
    EXPECT_TRUE(diagnosis.attempts.empty());
    EXPECT_TRUE(diagnosis.counts.empty());
    EXPECT_TRUE(diagnosis.sources.empty());
    EXPECT_EQ(diagnosis.longest(), 0);
}

TEST(DiagnosisTests, CountsEveryOutcomeButOnlyDeparturesMakeSources) {
    const Diagnosis diagnosis(diagnosisResult({diagnosisAttempt("Editor", 100, Outcome::deepWork), diagnosisAttempt("Editor", 700, Outcome::shallow),
                                      departed("Editor", 300, "Chat", "", 50), diagnosisAttempt("Editor", 50, Outcome::deepWork)}));
    EXPECT_EQ(diagnosis.attempts.size(), 4u);
    EXPECT_EQ(diagnosis.counts, (std::map<Outcome, int>{{Outcome::deepWork, 2}, {Outcome::interrupted, 1}, {Outcome::shallow, 1}}));
    EXPECT_EQ(diagnosis.count(Outcome::pending), 0);
    EXPECT_EQ(diagnosis.attemptsWith(Outcome::deepWork).size(), 2u);
    EXPECT_EQ(diagnosis.attemptsWith(Outcome::deepWork)[1].seconds, 50);
    ASSERT_EQ(diagnosis.sources.size(), 1u);
    EXPECT_EQ(diagnosis.sources[0].name, "Chat");
    EXPECT_EQ(diagnosis.longest(), 700);
}

TEST(DiagnosisTests, TheSourceKeyIsTheTitleOnlyWithinTheSameApplication) {
    struct Case {
        const char* name;
        std::vector<DiagnosisAttempt> attempts;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"same app with a title", {departed("Browser", 10, "Browser", "News", 1)}, {"News"}},
        {"same app without a title", {departed("Browser", 10, "Browser", "", 1)}, {"Browser"}},
        {"another app with a title", {departed("Editor", 10, "Browser", "News", 1)}, {"Browser"}},
        {"same title from two attempts",
         {departed("Browser", 10, "Browser", "News", 1), departed("Browser", 20, "Browser", "News", 2)},
         {"News"}},
    };
    for (const Case& c : cases) {
        const Diagnosis diagnosis(diagnosisResult(c.attempts));
        std::vector<std::string> names;
        for (const auto& source : diagnosis.sources) names.push_back(source.name);
        EXPECT_EQ(names, c.names) << c.name;
    }
}

TEST(DiagnosisTests, AGroupHasItsCountMeanLatestAndFirstKnownApplication) {
    const Diagnosis diagnosis(
        diagnosisResult({departed("Editor", 100, "Chat", "a", 500, "unknown"), departed("Editor", 300, "Chat", "b", 900, "t2"),
                departed("Editor", 200, "Chat", "c", 700, "t1")},
               {allocation("t1", "org.first", std::nullopt), allocation("t2", "org.second", std::nullopt),
                allocation("t1", "org.duplicate", std::nullopt)}));
    ASSERT_EQ(diagnosis.sources.size(), 1u);
    const Diagnosis::Source& source = diagnosis.sources[0];
    EXPECT_EQ(source.id(), "Chat");
    EXPECT_EQ(source.count, 3);
    EXPECT_DOUBLE_EQ(source.meanSeconds, 200);
    EXPECT_EQ(source.latest, Platform::Instant(900));
    // The unknown task gives no application; the next departure's task does.
    EXPECT_EQ(source.appID, "org.second");
}

TEST(DiagnosisTests, DuplicateAllocationsKeepTheFirstTask) {
    const Diagnosis diagnosis(diagnosisResult({departed("Editor", 100, "Chat", "", 1, "t1")},
                                     {allocation("t1", "org.first", std::nullopt),
                                      allocation("t1", "org.second", std::nullopt)}));
    ASSERT_EQ(diagnosis.sources.size(), 1u);
    EXPECT_EQ(diagnosis.sources[0].appID, "org.first");
}

TEST(DiagnosisTests, ADepartureWithAnUnknownTaskGivesNoApplication) {
    const Diagnosis diagnosis(diagnosisResult({departed("Editor", 100, "Chat", "", 1, "missing"), departed("Editor", 100, "Mail", "", 1)},
                                     {allocation("t1", "org.first", "https://example.com/")}));
    ASSERT_EQ(diagnosis.sources.size(), 2u);
    for (const auto& source : diagnosis.sources) {
        EXPECT_EQ(source.appID, std::nullopt) << source.name;
        EXPECT_EQ(source.site, std::nullopt) << source.name;
    }
}

TEST(DiagnosisTests, TheSiteIsTheHostOnlyWhenAllDeparturesAgree) {
    const std::vector<FocusAnalysis::Allocation> tasks = {
        allocation("news1", "org.browser", "https://news.example.com/a"),
        allocation("news2", "org.browser", "https://news.example.com/b"),
        allocation("other", "org.browser", "https://other.example.org/"),
        allocation("local", "org.browser", std::nullopt),
        allocation("local2", "org.browser", std::nullopt),
    };
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> taskIDs;
        std::optional<std::string> site;
    };
    const std::vector<Case> cases = {
        {"one host", {"news1", "news2"}, "news.example.com"},
        {"two hosts", {"news1", "other"}, std::nullopt},
        {"a host and none", {"news1", "local"}, std::nullopt},
        {"a host and no task", {"news1", std::nullopt}, std::nullopt},
        {"all none", {"local", "local2"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<DiagnosisAttempt> attempts;
        for (const auto& taskID : c.taskIDs) attempts.push_back(departed("Editor", 60, "Browser", "", 1, taskID));
        const Diagnosis diagnosis(diagnosisResult(attempts, tasks));
        ASSERT_EQ(diagnosis.sources.size(), 1u) << c.name;
        EXPECT_EQ(diagnosis.sources[0].site, c.site) << c.name;
    }
}

TEST(DiagnosisTests, SourcesRankByCountThenByTheLatestDeparture) {
    const Diagnosis diagnosis(diagnosisResult({departed("E", 1, "Once", "", 999), departed("E", 1, "Early", "", 10),
                                      departed("E", 1, "Early", "", 20), departed("E", 1, "Early", "", 30),
                                      departed("E", 1, "Late", "", 10), departed("E", 1, "Late", "", 20),
                                      departed("E", 1, "Late", "", 40)}));
    std::vector<std::string> names;
    for (const auto& source : diagnosis.sources) names.push_back(source.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Late", "Early", "Once"}));
}

Diagnosis::Source source(std::string name, int count, double mean, double latest,
                         std::optional<std::string> appID = std::nullopt, std::optional<std::string> site = std::nullopt) {
    return Diagnosis::Source{std::move(name), std::move(appID), count, mean, Platform::Instant(latest), std::move(site)};
}

TEST(DiagnosisWeekTests, NoEntriesGiveAnEmptyWeek) {
    const DiagnosisWeek week(std::vector<DiagnosisWeek::Entry>{});
    EXPECT_TRUE(week.days.empty());
    EXPECT_TRUE(week.sources.empty());
    EXPECT_EQ(week.attempts, 0);
    EXPECT_EQ(week.entered, 0);
    EXPECT_EQ(week.medianBreakpoint, std::nullopt);
    EXPECT_EQ(week.longest, 0);
}

TEST(DiagnosisWeekTests, ADayCountsItsAttemptsWithoutShallowOnesAndItsDeepWork) {
    const Diagnosis day(diagnosisResult({diagnosisAttempt("E", 10, Outcome::shallow), diagnosisAttempt("E", 2000, Outcome::deepWork),
                                diagnosisAttempt("E", 30, Outcome::pending), diagnosisAttempt("E", 40, Outcome::away)}));
    const DiagnosisWeek week({{Platform::Instant(86400), day}, {Platform::Instant(0), Diagnosis(diagnosisResult({}))}});
    EXPECT_EQ(week.days, (std::vector<DiagnosisWeek::Day>{{Platform::Instant(86400), 3, 1}, {Platform::Instant(0), 0, 0}}));
    EXPECT_EQ(week.attempts, 3);
    EXPECT_EQ(week.entered, 1);
    EXPECT_EQ(week.longest, 2000);
}

TEST(DiagnosisWeekTests, TheMedianBreakpointOfTheInterruptedAttempts) {
    struct Case {
        std::vector<double> interrupted;
        std::optional<double> median;
    };
    const std::vector<Case> cases = {
        {{600, 120, 300}, 300},
        {{600, 120, 300, 900}, 450},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Split over two days, with a long attempt of another outcome that must not count.
        std::vector<DiagnosisAttempt> first = {diagnosisAttempt("E", 5000, Outcome::deepWork)};
        std::vector<DiagnosisAttempt> second;
        for (std::size_t i = 0; i < c.interrupted.size(); ++i)
            (i % 2 == 0 ? first : second).push_back(diagnosisAttempt("E", c.interrupted[i]));
        const DiagnosisWeek week({{Platform::Instant(0), Diagnosis(diagnosisResult(first))},
                                  {Platform::Instant(86400), Diagnosis(diagnosisResult(second))}});
        EXPECT_EQ(week.medianBreakpoint, c.median) << c.interrupted.size();
    }
}

TEST(DiagnosisWeekTests, SourcesMergeByNameWithACountWeightedMean) {
    Diagnosis monday;
    monday.sources = {source("Chat", 1, 600, 100, std::nullopt, "chat.example.com"), source("Mail", 2, 60, 50, "org.mail")};
    Diagnosis tuesday;
    tuesday.sources = {source("Chat", 3, 200, 90000, "org.chat", "chat.example.com"), source("Mail", 1, 60, 90500, "org.other")};
    const DiagnosisWeek week({{Platform::Instant(0), monday}, {Platform::Instant(86400), tuesday}});
    EXPECT_EQ(week.sources, (std::vector<Diagnosis::Source>{source("Chat", 4, 300, 90000, "org.chat", "chat.example.com"),
                                                            source("Mail", 3, 60, 90500, "org.mail")}));
}

TEST(DiagnosisWeekTests, MergedSitesMustAgree) {
    struct Case {
        const char* name;
        std::optional<std::string> first;
        std::optional<std::string> second;
        std::optional<std::string> site;
    };
    const std::vector<Case> cases = {
        {"same", "a.example.com", "a.example.com", "a.example.com"},
        {"different", "a.example.com", "b.example.com", std::nullopt},
        {"one absent", "a.example.com", std::nullopt, std::nullopt},
        {"both absent", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Diagnosis one, two;
        one.sources = {source("Chat", 1, 1, 1, std::nullopt, c.first)};
        two.sources = {source("Chat", 1, 1, 2, std::nullopt, c.second)};
        const DiagnosisWeek week({{Platform::Instant(0), one}, {Platform::Instant(1), two}});
        ASSERT_EQ(week.sources.size(), 1u) << c.name;
        EXPECT_EQ(week.sources[0].site, c.site) << c.name;
    }
}

}  // namespace
}  // namespace MacHost
