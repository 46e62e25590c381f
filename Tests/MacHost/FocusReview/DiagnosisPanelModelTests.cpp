#include "MacHost/FocusReview/DiagnosisPanelModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::FocusAnalysis;
using Outcome = FocusAnalysis::Attempt::Outcome;
using Shape = DiagnosisPanelModel::Shape;
using Status = DiagnosisPanelModel::Status;

// 2026-12-14 00:00 UTC.
constexpr Platform::Instant diagnosisPanelModelMidnight = Platform::Instant::fromUnix(1797206400);

FocusAnalysis::Attempt diagnosisPanelModelAttempt(std::string id, double seconds, Outcome outcome) {
    FocusAnalysis::Attempt made;
    made.id = std::move(id);
    made.startedAt = diagnosisPanelModelMidnight + 9 * 3600.0;
    made.seconds = seconds;
    made.outcome = outcome;
    made.app = "Code";
    made.title = "Notes";
    return made;
}

// A day read at 08:05 UTC: 95 minutes of deep work, 42 visits, and the given attempts.
FocusAnalysis::Result day(std::vector<FocusAnalysis::Attempt> attempts) {
    FocusAnalysis::Result result;
    result.day = Domain::TimeRange(diagnosisPanelModelMidnight, diagnosisPanelModelMidnight + 86400.0);
    result.asOf = diagnosisPanelModelMidnight + 8 * 3600.0 + 5 * 60.0;
    result.timeline.foreground = {Domain::TimeRange(diagnosisPanelModelMidnight + 3600.0, diagnosisPanelModelMidnight + 4 * 3600.0)};
    result.timeline.deepWork = {Domain::TimeRange(diagnosisPanelModelMidnight + 3600.0, diagnosisPanelModelMidnight + 3600.0 + 95 * 60.0)};
    result.visits.bins = {30, 10, 2};
    for (const char* id : {"t1", "t2"}) {
        FocusAnalysis::Allocation entry;
        entry.task.id = id;
        result.allocation.push_back(entry);
    }
    result.attempts = std::move(attempts);
    return result;
}

DiagnosisPanelModel panel(const FocusAnalysis::Result* value, bool failed = false, bool stale = false,
                          std::optional<std::string> notice = std::nullopt) {
    return DiagnosisPanelModel(
        {.value = value, .failed = failed, .stale = stale, .calendar = Platform::Calendar("UTC"), .notice = notice});
}

class DiagnosisPanelModelTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
    Platform::FixedCurrentTimeZone zone_{"Europe/Berlin"};
};

TEST_F(DiagnosisPanelModelTests, WithoutAnalysisShowsDashesAndLoadingBars) {
    const DiagnosisPanelModel model = panel(nullptr);
    EXPECT_EQ(model.shape, Shape::loading);
    EXPECT_FALSE(model.diagnosis);
    EXPECT_EQ(model.count, "—");
    EXPECT_EQ(model.status, Status::none);
    EXPECT_FALSE(model.flow);
    EXPECT_FALSE(model.noAttempts);
    EXPECT_EQ(model.figures[0].value, "0:00");
    EXPECT_EQ(model.figures[1].value, "—");
    EXPECT_EQ(model.figures[2].value, "0′");
    EXPECT_EQ(model.loadingLabel, "正在更新");
    EXPECT_FALSE(model.notice);
    // A stale flag without a value shows nothing either.
    EXPECT_EQ(panel(nullptr, false, true).status, Status::none);
}

TEST_F(DiagnosisPanelModelTests, FailedWithoutAnalysisOffersRetryTwice) {
    const DiagnosisPanelModel model = panel(nullptr, true);
    EXPECT_EQ(model.shape, Shape::failure);
    EXPECT_EQ(model.failureText, "更新失败");
    EXPECT_EQ(model.retryText, "重试");
    EXPECT_EQ(model.status, Status::retry);
    EXPECT_EQ(model.statusText, "重试");
}

TEST_F(DiagnosisPanelModelTests, HeaderStatusFollowsTheFeed) {
    const FocusAnalysis::Result result = day({});
    struct Case {
        const char* name;
        bool failed;
        bool stale;
        Status status;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"fresh: read at 09:05 Berlin time", false, false, Status::text, "截至 09:05"},
        {"stale", false, true, Status::text, "正在更新"},
        {"a failed refresh keeps the result", true, false, Status::retry, "重试"},
        {"failed wins over stale", true, true, Status::retry, "重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiagnosisPanelModel model = panel(&result, c.failed, c.stale);
        EXPECT_EQ(model.shape, Shape::result);
        EXPECT_EQ(model.status, c.status);
        EXPECT_EQ(model.statusText, c.text);
    }
}

TEST_F(DiagnosisPanelModelTests, ReadingTimeUsesTheCurrentZoneNotTheFeeds) {
    const FocusAnalysis::Result result = day({});
    // The feed cuts days in Tokyo; the machine is in Berlin now.
    const DiagnosisPanelModel model(
        {.value = &result, .calendar = Platform::Calendar("Asia/Tokyo")});
    EXPECT_EQ(model.statusText, "截至 09:05");
    LanguageScope english(Localization::Language::english);
    EXPECT_EQ(panel(&result).statusText, "As of 09:05");
}

TEST_F(DiagnosisPanelModelTests, AttemptsDecideTheFlow) {
    const FocusAnalysis::Result none = day({});
    const DiagnosisPanelModel empty = panel(&none);
    EXPECT_EQ(empty.count, "0");
    EXPECT_FALSE(empty.flow);
    EXPECT_EQ(empty.noAttempts, "今天还没有深度任务的尝试");

    for (Outcome outcome : {Outcome::shallow, Outcome::deepWork, Outcome::interrupted, Outcome::unconfirmed}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        const FocusAnalysis::Result result = day({diagnosisPanelModelAttempt("a", 600, outcome)});
        const DiagnosisPanelModel model = panel(&result);
        EXPECT_TRUE(model.flow);
        EXPECT_FALSE(model.noAttempts);
    }
}

TEST_F(DiagnosisPanelModelTests, FiguresAndChartInputsOfAResult) {
    const FocusAnalysis::Result result =
        day({diagnosisPanelModelAttempt("a", 2400, Outcome::deepWork), diagnosisPanelModelAttempt("b", 3000, Outcome::deepWork),
             diagnosisPanelModelAttempt("c", 4000, Outcome::shallow)});
    const DiagnosisPanelModel model = panel(&result);
    EXPECT_EQ(model.count, "2");
    EXPECT_EQ(model.figures[0].value, "1:35");
    EXPECT_EQ(model.figures[1].value, "42");
    EXPECT_EQ(model.figures[2].value, "66′");
    EXPECT_EQ(model.figures[0].help, Localization::localized("今日 Deep Work"));
    EXPECT_EQ(model.figures[1].help, "同一活动的连续前台记录");
    EXPECT_EQ(model.figures[2].help, "今日最长一次尝试");
    ASSERT_EQ(model.tasks.size(), 2u);
    EXPECT_EQ(model.tasks[0].id, "t1");
    EXPECT_EQ(model.now, result.asOf);
    EXPECT_EQ(model.sources.limit, 3);
    EXPECT_EQ(model.sources.title, "打断来源");
    EXPECT_FALSE(model.sources.weekday);
}

TEST_F(DiagnosisPanelModelTests, NoticeTexts) {
    EXPECT_EQ(DiagnosisPanelModel::failureNotice("Disk I/O error"), "Disk I/O error");
    EXPECT_EQ(DiagnosisPanelModel::accessibilityNotice(), "需要授权辅助功能。");
    // The issue's own message comes first, then the sentence of the text table.
    for (Localization::Language language :
         {Localization::Language::simplifiedChinese, Localization::Language::english}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        LanguageScope scope(language);
        const auto issue = Intelligence::ModelAvailabilityIssue::notReady;
        const std::string text = DiagnosisPanelModel::modelNotice(issue);
        const std::string message = Intelligence::message(issue);
        EXPECT_EQ(text.rfind(message, 0), 0u) << text;
        EXPECT_GT(text.size(), message.size() + 10);
        EXPECT_EQ(text, Localization::localized("%@。活动照常记录，但暂时无法判断 Deep Work。", message));
    }
    EXPECT_TRUE(DiagnosisPanelModel::modelNotice(Intelligence::ModelAvailabilityIssue::unknown)
                    .starts_with(Intelligence::message(Intelligence::ModelAvailabilityIssue::unknown) + "。活动照常记录"));
    // A failure's text is shown as it is, never looked up.
    EXPECT_EQ(DiagnosisPanelModel::failureNotice("更新失败"), "更新失败");
}

}  // namespace
}  // namespace MacHost
