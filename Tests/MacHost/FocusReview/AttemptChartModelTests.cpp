#include "MacHost/FocusReview/AttemptChartModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using ChartModel = AttemptChartModel;
using AttemptChartModelAttempt = Diagnosis::Attempt;
using Outcome = Diagnosis::Outcome;
using Task = Domain::Activity::Task;

AttemptChartModelAttempt attemptChartModelAttempt(std::string id, Outcome outcome = Outcome::short_, std::optional<std::string> taskID = std::nullopt) {
    AttemptChartModelAttempt result;
    result.id = std::move(id);
    result.outcome = outcome;
    result.taskID = std::move(taskID);
    return result;
}

Diagnosis diagnosisOf(std::vector<AttemptChartModelAttempt> attempts) {
    Diagnosis diagnosis;
    for (const AttemptChartModelAttempt& each : attempts) ++diagnosis.counts[each.outcome];
    diagnosis.attempts = std::move(attempts);
    return diagnosis;
}

std::vector<std::string> ids(const std::vector<AttemptChartModelAttempt>& attempts) {
    std::vector<std::string> result;
    for (const AttemptChartModelAttempt& each : attempts) result.push_back(each.id);
    return result;
}

Task task(std::string id, std::string title) {
    Task result;
    result.id = std::move(id);
    result.title = std::move(title);
    return result;
}

class AttemptChartModelTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(AttemptChartModelTests, ShallowAttemptsAreLeftOutAndTheLastThreeAreRecent) {
    struct Case {
        const char* name;
        std::vector<AttemptChartModelAttempt> attempts;
        std::vector<std::string> shown;
        std::vector<std::string> recent;
        const char* badge;
        std::optional<std::string> earlier;
    };
    const Case cases[] = {
        {"none", {}, {}, {}, "0 次", std::nullopt},
        {"onlyShallow", {attemptChartModelAttempt("s1", Outcome::shallow), attemptChartModelAttempt("s2", Outcome::shallow)}, {}, {}, "0 次",
         std::nullopt},
        {"three", {attemptChartModelAttempt("a"), attemptChartModelAttempt("b", Outcome::deepWork), attemptChartModelAttempt("c", Outcome::pending)},
         {"a", "b", "c"}, {"a", "b", "c"}, "3 次", std::nullopt},
        {"four", {attemptChartModelAttempt("a"), attemptChartModelAttempt("b"), attemptChartModelAttempt("c"), attemptChartModelAttempt("d")}, {"a", "b", "c", "d"}, {"b", "c", "d"},
         "4 次", "更早 1 次"},
        {"five",
         {attemptChartModelAttempt("a"), attemptChartModelAttempt("b", Outcome::judging), attemptChartModelAttempt("c"), attemptChartModelAttempt("d", Outcome::interrupted),
          attemptChartModelAttempt("e", Outcome::away)},
         {"a", "b", "c", "d", "e"}, {"c", "d", "e"}, "5 次", "更早 2 次"},
        // A shallow attempt counts nowhere, also not as an earlier one.
        {"shallowAmongOthers",
         {attemptChartModelAttempt("a"), attemptChartModelAttempt("s", Outcome::shallow), attemptChartModelAttempt("b"), attemptChartModelAttempt("c"), attemptChartModelAttempt("d", Outcome::unconfirmed)},
         {"a", "b", "c", "d"}, {"b", "c", "d"}, "4 次", "更早 1 次"},
        {"shallowLast",
         {attemptChartModelAttempt("a"), attemptChartModelAttempt("b"), attemptChartModelAttempt("c"), attemptChartModelAttempt("s", Outcome::shallow)},
         {"a", "b", "c"}, {"a", "b", "c"}, "3 次", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartModel model(diagnosisOf(c.attempts), {});
        EXPECT_EQ(ids(model.shown), c.shown);
        EXPECT_EQ(ids(model.recent), c.recent);
        EXPECT_EQ(model.marked, std::set<std::string>(c.recent.begin(), c.recent.end()));
        EXPECT_EQ(model.empty(), c.shown.empty());
        EXPECT_EQ(model.badge, c.badge);
        EXPECT_EQ(model.earlier, c.earlier);
        EXPECT_EQ(model.title, "今日尝试");
        EXPECT_EQ(model.caption, "满 30 分进入深度工作");
        EXPECT_EQ(model.emptyText, "今天还没有深度任务的尝试");
    }
}

TEST_F(AttemptChartModelTests, TasksAreFoundByIdTheFirstOfTwoWinning) {
    AttemptChartModelAttempt known = attemptChartModelAttempt("a", Outcome::interrupted, "t1");
    known.departure = AttemptChartModelAttempt::Departure{.app = "Safari", .title = "News", .taskID = "t2"};
    AttemptChartModelAttempt unknown = attemptChartModelAttempt("b", Outcome::interrupted, "missing");
    unknown.departure = AttemptChartModelAttempt::Departure{.app = "Mail", .title = "Inbox", .taskID = "gone"};
    AttemptChartModelAttempt bare = attemptChartModelAttempt("c", Outcome::interrupted);
    bare.departure = AttemptChartModelAttempt::Departure{.app = "Mail", .title = "Inbox"};
    const ChartModel model(diagnosisOf({known, unknown, bare}),
                      {task("t1", "first"), task("t2", "where to"), task("t1", "second")});
    ASSERT_TRUE(model.task(known).has_value());
    EXPECT_EQ(model.task(known)->title, "first");
    ASSERT_TRUE(model.departureTask(known).has_value());
    EXPECT_EQ(model.departureTask(known)->title, "where to");
    EXPECT_EQ(model.task(unknown), std::nullopt);
    EXPECT_EQ(model.departureTask(unknown), std::nullopt);
    EXPECT_EQ(model.task(bare), std::nullopt);
    EXPECT_EQ(model.departureTask(bare), std::nullopt);
    EXPECT_EQ(model.departureTask(attemptChartModelAttempt("d")), std::nullopt);
}

TEST_F(AttemptChartModelTests, EnglishTexts) {
    LanguageScope english(Localization::Language::english);
    const ChartModel model(diagnosisOf({attemptChartModelAttempt("a"), attemptChartModelAttempt("b"), attemptChartModelAttempt("c"), attemptChartModelAttempt("d"), attemptChartModelAttempt("e")}), {});
    EXPECT_EQ(model.badge, "5");
    EXPECT_EQ(model.earlier, "2 earlier");
    EXPECT_EQ(model.title, "Today's attempts");
}

}  // namespace
}  // namespace MacHost
