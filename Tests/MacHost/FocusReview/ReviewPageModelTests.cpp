// The review page's view model: the day block's shape, the summary figures, the attempt-flow card,
// the attempt list (shown attempts, marks, row order, task lookups), the day's sources and the
// week's roll-up, in the source language so that texts are checked as they stand.
#include "MacHost/FocusReview/ReviewPageModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/Timeline/TimelineTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::FocusAnalysis;
using Outcome = FocusAnalysis::Attempt::Outcome;
using Platform::Instant;

// 2026-12-14 00:00 UTC.
constexpr Instant reviewPageModelMidnight = Instant::fromUnix(1797206400);
constexpr double minute = 60;

}  // namespace

void PrintTo(const ReviewFigure& figure, std::ostream* out) {
    *out << figure.symbol << " | " << figure.label << " | " << figure.value << (figure.progress ? " | progress" : "");
}

namespace {

struct Planned {
    Outcome outcome = Outcome::interrupted;
    double minutes = 20;
    // The departure's application; empty: the attempt has no departure. Empty ids: none.
    std::string departure{};
    std::string taskID{};
    std::string departureTaskID{};
};

std::optional<std::string> present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

FocusAnalysis::Result dayOf(const std::vector<Planned>& planned, Instant start = reviewPageModelMidnight) {
    FocusAnalysis::Result result;
    result.day = Domain::TimeRange(start, start + 86400.0);
    result.asOf = start + 20 * 3600.0;
    int index = 0;
    for (const Planned& plan : planned) {
        FocusAnalysis::Attempt attempt;
        attempt.id = "a" + std::to_string(index);
        attempt.startedAt = start + (8 + index) * 3600.0;
        attempt.seconds = plan.minutes * minute;
        attempt.outcome = plan.outcome;
        attempt.app = "Code";
        attempt.title = "Notes";
        attempt.taskID = present(plan.taskID);
        if (!plan.departure.empty()) {
            attempt.departure = FocusAnalysis::Attempt::Departure{.app = plan.departure,
                                                                  .title = "",
                                                                  .taskID = present(plan.departureTaskID),
                                                                  .at = attempt.startedAt + 60.0};
        }
        result.attempts.push_back(std::move(attempt));
        ++index;
    }
    return result;
}

FocusAnalysis::Allocation allocated(std::string id, std::string title) {
    FocusAnalysis::Allocation entry;
    entry.task.id = std::move(id);
    entry.task.appName = "Code";
    entry.task.title = std::move(title);
    return entry;
}

class ReviewPageModelTest : public ::testing::Test {
protected:
    ReviewPageModel modelOf(const FocusAnalysis::Result* result, std::vector<ReviewPageModel::WeekDay> week = {},
                            bool failed = false) const {
        return ReviewPageModel({.result = result,
                                .diagnosis = nullptr,
                                .failed = failed,
                                .calendar = calendar,
                                .live = true,
                                .week = std::move(week)});
    }

    ::LanguageScope chinese{Localization::Language::simplifiedChinese};
    Platform::Calendar calendar{"UTC"};
};

TEST_F(ReviewPageModelTest, WithoutAResultTheDayShowsTheFailureRowOrThePlaceholders) {
    const FocusAnalysis::Result result = dayOf({{}});
    struct Case {
        const FocusAnalysis::Result* result;
        bool failed;
        ReviewPageModel::Shape shape;
    };
    const Case cases[] = {
        {nullptr, true, ReviewPageModel::Shape::failure},
        {nullptr, false, ReviewPageModel::Shape::loading},
        // A result already shown stays when a later read fails.
        {&result, true, ReviewPageModel::Shape::sections},
    };
    for (const Case& test : cases) {
        const ReviewPageModel model = modelOf(test.result, {}, test.failed);
        EXPECT_EQ(model.shape, test.shape);
        EXPECT_EQ(model.diagnosis.has_value(), test.result != nullptr);
        EXPECT_EQ(model.sources.has_value(), test.result != nullptr);
    }
    const ReviewPageModel model = modelOf(nullptr, {}, true);
    EXPECT_EQ(model.failureText, "更新失败");
    EXPECT_EQ(model.retryText, "重试");
    EXPECT_EQ(model.loadingLabel, "正在更新");
    EXPECT_EQ(model.title, "复盘");
    EXPECT_EQ(model.subtitle, "每次开始深度任务后坚持了多久、因为什么停下，以及一周里反复出现的打断");
    EXPECT_TRUE(model.summary.empty());
    EXPECT_FALSE(model.flow);
    EXPECT_FALSE(model.week);
}

TEST_F(ReviewPageModelTest, SummaryCountsDeepWorkAttemptsAndTheDaysFigures) {
    FocusAnalysis::Result result = dayOf({{Outcome::deepWork, 45},
                                          {Outcome::shallow, 70},
                                          {Outcome::interrupted, 12},
                                          {Outcome::deepWork, 31},
                                          {Outcome::shallow, 5}});
    result.timeline.deepWork = {Domain::TimeRange(reviewPageModelMidnight + 3600.0, reviewPageModelMidnight + 3600.0 + 76 * minute)};
    const ReviewPageModel model = modelOf(&result);
    ASSERT_EQ(model.summary.size(), 4u);
    EXPECT_EQ(model.summary[0], (ReviewFigure{"checkmark.seal", "进入深度工作", "2 次", true}));
    EXPECT_EQ(model.summary[1], (ReviewFigure{"arrow.right", "深度任务尝试", "3", false}));
    // The longest attempt of any outcome, the shallow one included.
    EXPECT_EQ(model.summary[2], (ReviewFigure{"chart.line.uptrend.xyaxis", "最长尝试", "70\u2032", false}));
    // The one key the interface language table renders differently even in Chinese.
    EXPECT_EQ(model.summary[3], (ReviewFigure{"timer", Localization::localized("Deep Work"), "1:16", false}));

    const FocusAnalysis::Result none = dayOf({{Outcome::interrupted, 3}});
    EXPECT_EQ(modelOf(&none).summary[0], (ReviewFigure{"checkmark.seal", "进入深度工作", "0 次", false}));
}

TEST_F(ReviewPageModelTest, AllShallowAttemptsShowTheFlowButAnEmptyAttemptList) {
    const FocusAnalysis::Result result = dayOf({{Outcome::shallow, 20}, {Outcome::shallow, 40}});
    const ReviewPageModel model = modelOf(&result);
    EXPECT_EQ(model.summary[1].value, "0");
    ASSERT_TRUE(model.flow);
    EXPECT_EQ(model.flow->title, "进入数据流");
    EXPECT_EQ(model.flow->badge, "2 次");
    EXPECT_TRUE(model.attempts.empty());
    EXPECT_TRUE(model.attempts.marked.empty());
    EXPECT_EQ(model.attempts.title, "当天尝试");
    EXPECT_EQ(model.attempts.badge, "0 次");
    EXPECT_EQ(model.attempts.caption, "满 30 分进入深度工作");
    EXPECT_EQ(model.attempts.emptyText, "这一天没有深度任务的尝试");
}

TEST_F(ReviewPageModelTest, ADayWithoutAttemptsHasNoFlowCardButKeepsItsSourceTable) {
    const FocusAnalysis::Result result = dayOf({});
    const ReviewPageModel model = modelOf(&result);
    EXPECT_EQ(model.shape, ReviewPageModel::Shape::sections);
    EXPECT_FALSE(model.flow);
    EXPECT_TRUE(model.attempts.empty());
    ASSERT_TRUE(model.sources);
    EXPECT_TRUE(model.sources->sources.empty());
    EXPECT_EQ(model.sources->limit, 8);
    EXPECT_EQ(model.sources->title, "打断来源");
    EXPECT_FALSE(model.sources->weekday);
    EXPECT_EQ(model.sources->calendar, calendar);
}

TEST_F(ReviewPageModelTest, TheThreeLongestAttemptsAreMarkedAndRowsListTheLastFirst) {
    struct Case {
        std::vector<double> minutes;
        std::vector<std::string> marked;
    };
    const Case cases[] = {
        // Of the two equal lengths both are among the longest three.
        {{10, 50, 50, 30}, {"a1", "a2", "a3"}},
        // Equal lengths keep their order: the earlier ones win the last mark.
        {{30, 30, 30, 30}, {"a0", "a1", "a2"}},
        {{5, 60}, {"a0", "a1"}},
    };
    for (const Case& test : cases) {
        std::vector<Planned> planned;
        for (double length : test.minutes) planned.push_back({Outcome::interrupted, length});
        const FocusAnalysis::Result result = dayOf(planned);
        const ReviewAttempts& attempts = modelOf(&result).attempts;
        EXPECT_EQ(std::vector<std::string>(attempts.marked.begin(), attempts.marked.end()), test.marked);
        const std::vector<ReviewAttempts::Attempt> rows = attempts.rows();
        ASSERT_EQ(rows.size(), test.minutes.size());
        EXPECT_EQ(rows.front().id, "a" + std::to_string(test.minutes.size() - 1));
        EXPECT_EQ(rows.back().id, "a0");
    }
}

TEST_F(ReviewPageModelTest, ShallowAttemptsAreLeftOutOfTheListAndItsMarks) {
    const FocusAnalysis::Result result = dayOf({{Outcome::shallow, 90},
                                                {Outcome::interrupted, 10},
                                                {Outcome::shallow, 80},
                                                {Outcome::deepWork, 40},
                                                {Outcome::away, 5},
                                                {Outcome::short_, 2}});
    const ReviewAttempts& attempts = modelOf(&result).attempts;
    std::vector<std::string> ids;
    for (const auto& attempt : attempts.attempts) ids.push_back(attempt.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "a3", "a4", "a5"}));
    EXPECT_EQ(attempts.marked, (std::set<std::string>{"a1", "a3", "a4"}));
    EXPECT_EQ(attempts.badge, "4 次");
    EXPECT_EQ(attempts.now, result.asOf);
    EXPECT_TRUE(attempts.live);
}

TEST_F(ReviewPageModelTest, TasksAreLookedUpByIdAndTheFirstOfTwoWins) {
    FocusAnalysis::Result result = dayOf({{Outcome::interrupted, 20, "Mail", "t1", "t2"},
                                          {Outcome::interrupted, 20, "Mail", "gone", ""},
                                          {Outcome::deepWork, 40, "", "", ""},
                                          {Outcome::interrupted, 20, "Mail", "t2", "gone"}});
    result.allocation = {allocated("t1", "first"), allocated("t2", "mail"), allocated("t1", "second")};
    const ReviewAttempts& attempts = modelOf(&result).attempts;
    ASSERT_EQ(attempts.attempts.size(), 4u);
    struct Case {
        std::size_t index;
        std::optional<std::string> task;
        std::optional<std::string> departure;
    };
    const Case cases[] = {
        {0, "first", "mail"},
        // An unknown id, and a departure without a task id.
        {1, std::nullopt, std::nullopt},
        // No task id and no departure.
        {2, std::nullopt, std::nullopt},
        {3, "mail", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.index);
        const auto& attempt = attempts.attempts[test.index];
        const auto task = attempts.task(attempt);
        const auto departure = attempts.departureTask(attempt);
        EXPECT_EQ(task ? std::optional<std::string>(task->title) : std::nullopt, test.task);
        EXPECT_EQ(departure ? std::optional<std::string>(departure->title) : std::nullopt, test.departure);
    }
}

TEST_F(ReviewPageModelTest, AKeptDiagnosisIsShownAndAMissingOneIsComputed) {
    const FocusAnalysis::Result result = dayOf({{Outcome::deepWork, 40}});
    // The model's kept diagnosis of the day, which differs from the result on purpose.
    const Diagnosis kept(dayOf({{Outcome::interrupted, 10, "Mail"}, {Outcome::interrupted, 15, "Mail"}}));
    const ReviewPageModel withKept({.result = &result, .diagnosis = &kept, .calendar = calendar});
    EXPECT_EQ(withKept.diagnosis, kept);
    EXPECT_EQ(withKept.flow->badge, "2 次");
    EXPECT_EQ(withKept.sources->sources, kept.sources);
    const ReviewPageModel computed({.result = &result, .diagnosis = nullptr, .calendar = calendar});
    EXPECT_EQ(computed.diagnosis, Diagnosis(result));
    EXPECT_EQ(computed.flow->badge, "1 次");
}

class ReviewWeekTest : public ReviewPageModelTest {
protected:
    // Diagnoses of the days at the given offsets from the chosen day, the week oldest first.
    std::vector<ReviewPageModel::WeekDay> weekOf(const std::vector<std::vector<Planned>>& days) {
        diagnoses.clear();
        diagnoses.reserve(days.size());
        std::vector<ReviewPageModel::WeekDay> week;
        for (std::size_t i = 0; i < days.size(); ++i) {
            const Instant start = reviewPageModelMidnight - 86400.0 * static_cast<double>(days.size() - 1 - i);
            diagnoses.emplace_back(dayOf(days[i], start));
        }
        for (std::size_t i = 0; i < days.size(); ++i) {
            const Instant start = reviewPageModelMidnight - 86400.0 * static_cast<double>(days.size() - 1 - i);
            week.push_back({.start = start, .diagnosis = &diagnoses[i]});
        }
        return week;
    }

    std::vector<Diagnosis> diagnoses;
    FocusAnalysis::Result chosen = dayOf({{Outcome::deepWork, 35}});
};

TEST_F(ReviewWeekTest, TheWeekNeedsTwoAnalysedDays) {
    std::vector<ReviewPageModel::WeekDay> week = weekOf({{{Outcome::deepWork, 35}}, {{Outcome::interrupted, 3}}});
    // Days not analysed do not count.
    week.insert(week.begin(), {.start = reviewPageModelMidnight - 3 * 86400.0, .diagnosis = nullptr});
    const ReviewPageModel two = modelOf(&chosen, week);
    ASSERT_TRUE(two.week);
    EXPECT_EQ(two.week->title, "本周规律");
    EXPECT_EQ(two.week->badge, "2 天");
    EXPECT_EQ(two.week->figures.days.size(), 2u);

    week.pop_back();
    EXPECT_FALSE(modelOf(&chosen, week).week);
    // Without the chosen day's result there are no day sections, the week included.
    EXPECT_FALSE(modelOf(nullptr, weekOf({{{Outcome::deepWork, 35}}, {{Outcome::deepWork, 40}}})).week);
}

TEST_F(ReviewWeekTest, FiguresAndTheMedianRemark) {
    struct Case {
        std::vector<std::vector<Planned>> days;
        std::string median;
        std::optional<std::string> remark;
    };
    const Case cases[] = {
        {{{{Outcome::interrupted, 59.0 / 60, "Mail"}}, {{Outcome::deepWork, 40}}},
         "0\u2032",
         "被打断的尝试有一半不到 1 分钟就停下。"},
        {{{{Outcome::interrupted, 2, "Mail"}}, {{Outcome::interrupted, 2.5, "Mail"}, {Outcome::interrupted, 3}}},
         "2\u2032",
         "被打断的尝试有一半在第 2 分钟前停下。"},
        {{{{Outcome::deepWork, 40}}, {{Outcome::shallow, 50}}}, "—", std::nullopt},
    };
    for (const Case& test : cases) {
        const ReviewPageModel model = modelOf(&chosen, weekOf(test.days));
        ASSERT_TRUE(model.week);
        ASSERT_EQ(model.week->items.size(), 4u);
        EXPECT_EQ(model.week->items[2].symbol, "scissors");
        EXPECT_EQ(model.week->items[2].label, "断点中位数");
        EXPECT_EQ(model.week->items[2].value, test.median);
        EXPECT_EQ(model.week->remark, test.remark);
    }
    // 150 seconds stop before the second minute; exactly a minute is no longer under one.
    EXPECT_EQ(ReviewPageModel::medianRemark(150), "被打断的尝试有一半在第 2 分钟前停下。");
    EXPECT_EQ(ReviewPageModel::medianRemark(60), "被打断的尝试有一半在第 1 分钟前停下。");
    EXPECT_EQ(ReviewPageModel::medianRemark(59), "被打断的尝试有一半不到 1 分钟就停下。");
    // No figure to convert: NaN, infinities and seconds past 2^63 read as none.
    for (const double none : {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, 9223372036854775808.0}) {
        EXPECT_EQ(ReviewPageModel::medianRemark(none), "被打断的尝试有一半不到 1 分钟就停下。") << none;
    }
    EXPECT_EQ(ReviewPageModel::medianRemark(9.2e18), "被打断的尝试有一半在第 153333333333333333 分钟前停下。");

    const ReviewPageModel model =
        modelOf(&chosen, weekOf({{{Outcome::deepWork, 40}, {Outcome::shallow, 90}}, {{Outcome::interrupted, 3}}}));
    EXPECT_EQ(model.week->items[0], (ReviewFigure{"arrow.right", "深度任务尝试", "2", false}));
    EXPECT_EQ(model.week->items[1], (ReviewFigure{"checkmark.seal", "进入深度工作", "1 次", true}));
    EXPECT_EQ(model.week->items[3], (ReviewFigure{"chart.line.uptrend.xyaxis", "最长尝试", "90\u2032", false}));
    const ReviewPageModel none = modelOf(&chosen, weekOf({{{Outcome::interrupted, 3}}, {{Outcome::away, 4}}}));
    EXPECT_EQ(none.week->items[1], (ReviewFigure{"checkmark.seal", "进入深度工作", "0 次", false}));
}

TEST_F(ReviewWeekTest, TheWeeksSourcesNeedAtLeastOneSource) {
    const ReviewPageModel without = modelOf(&chosen, weekOf({{{Outcome::interrupted, 3}}, {{Outcome::deepWork, 40}}}));
    ASSERT_TRUE(without.week);
    EXPECT_FALSE(without.week->sources);

    const ReviewPageModel with =
        modelOf(&chosen, weekOf({{{Outcome::interrupted, 3, "Mail"}}, {{Outcome::interrupted, 4, "Chat"}}}));
    ASSERT_TRUE(with.week && with.week->sources);
    EXPECT_EQ(with.week->sources->sources, with.week->figures.sources);
    EXPECT_EQ(with.week->sources->sources.size(), 2u);
    EXPECT_EQ(with.week->sources->limit, 5);
    EXPECT_EQ(with.week->sources->title, "本周打断来源");
    EXPECT_TRUE(with.week->sources->weekday);
}

}  // namespace
}  // namespace MacHost
