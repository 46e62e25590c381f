#include "MacHost/FocusReview/ReviewPageModel.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/DiagnosisFormat.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace MacHost {
namespace {

using Outcome = Diagnosis::Outcome;

constexpr std::string_view reviewPageModelNone = "—";

std::string times(long long count) { return Localization::localized("%@ 次", std::to_string(count)); }

}  // namespace

ReviewAttempts::ReviewAttempts(const Fields& fields)
    : now(fields.now), calendar(fields.calendar), live(fields.live) {
    if (fields.diagnosis) {
        attempts.reserve(fields.diagnosis->attempts.size());
        for (const Attempt& attempt : fields.diagnosis->attempts)
            if (attempt.outcome != Outcome::shallow) attempts.push_back(attempt);
    }
    if (fields.tasks)
        for (const Task& task : *fields.tasks) tasks.try_emplace(task.id, task);

    std::vector<const Attempt*> longest;
    longest.reserve(attempts.size());
    for (const Attempt& attempt : attempts) longest.push_back(&attempt);
    std::stable_sort(longest.begin(), longest.end(),
                     [](const Attempt* a, const Attempt* b) { return a->seconds > b->seconds; });
    for (std::size_t i = 0; i < std::min(markedCount, longest.size()); ++i) marked.insert(longest[i]->id);

    title = Localization::localized("当天尝试");
    badge = times(static_cast<long long>(attempts.size()));
    caption = Localization::localized("满 30 分进入深度工作");
    emptyText = Localization::localized("这一天没有深度任务的尝试");
}

std::vector<ReviewAttempts::Attempt> ReviewAttempts::rows() const { return {attempts.rbegin(), attempts.rend()}; }

std::optional<ReviewAttempts::Task> ReviewAttempts::task(const Attempt& attempt) const {
    return Diagnosis::task(tasks, attempt);
}

std::optional<ReviewAttempts::Task> ReviewAttempts::departureTask(const Attempt& attempt) const {
    return Diagnosis::departureTask(tasks, attempt);
}

std::string ReviewPageModel::medianRemark(double seconds) {
    // A figure that is no finite number below 2^63 seconds counts as none, as the diagnosis's
    // minutes do: converting it to an integer would be undefined.
    const bool usable = std::isfinite(seconds) && seconds < 9223372036854775808.0;
    if (!usable || seconds < 60) return Localization::localized("被打断的尝试有一半不到 1 分钟就停下。");
    return Localization::localized("被打断的尝试有一半在第 %@ 分钟前停下。",
                                   std::to_string(static_cast<long long>(seconds) / 60));
}

ReviewPageModel::ReviewPageModel(const Fields& fields)
    : title(Localization::localized("复盘")),
      subtitle(Localization::localized("每次开始深度任务后坚持了多久、因为什么停下，以及一周里反复出现的打断")),
      shape(fields.result ? Shape::sections : fields.failed ? Shape::failure : Shape::loading),
      failureText(Localization::localized("更新失败")),
      retryText(Localization::localized("重试")),
      loadingLabel(Localization::localized("正在更新")) {
    const Result* result = fields.result;
    if (!result) return;

    if (fields.diagnosis) {
        diagnosis = *fields.diagnosis;
    } else {
        diagnosis.emplace(*result);
    }
    const Diagnosis& day = *diagnosis;
    const int entered = day.count(Outcome::deepWork);
    const int attemptsShown = static_cast<int>(day.attempts.size()) - day.count(Outcome::shallow);
    summary = {
        ReviewFigure{.symbol = "checkmark.seal",
                     .label = Localization::localized("进入深度工作"),
                     .value = times(entered),
                     .progress = entered > 0},
        ReviewFigure{.symbol = "arrow.right",
                     .label = Localization::localized("深度任务尝试"),
                     .value = std::to_string(attemptsShown)},
        ReviewFigure{.symbol = "chart.line.uptrend.xyaxis",
                     .label = Localization::localized("最长尝试"),
                     .value = DiagnosisFormat::minutes(day.longest())},
        ReviewFigure{.symbol = "timer",
                     .label = Localization::localized("Deep Work"),
                     .value = DiagnosisFormat::clock(result->timeline.deepWorkSeconds())},
    };
    if (!day.attempts.empty()) {
        flow = FlowCard{.title = Localization::localized("进入数据流"),
                        .badge = times(static_cast<long long>(day.attempts.size()))};
    }

    std::vector<Domain::Activity::Task> tasks;
    tasks.reserve(result->allocation.size());
    for (const auto& entry : result->allocation) tasks.push_back(entry.task);
    attempts = ReviewAttempts({.diagnosis = &day,
                               .tasks = &tasks,
                               .now = result->asOf,
                               .calendar = fields.calendar,
                               .live = fields.live});
    sources = SourceTableModel::Fields{.sources = day.sources,
                                       .calendar = fields.calendar,
                                       .limit = daySourceLimit,
                                       .title = Localization::localized("打断来源"),
                                       .weekday = false};

    std::vector<DiagnosisWeek::Entry> entries;
    for (const WeekDay& weekDay : fields.week)
        if (weekDay.diagnosis) entries.push_back({.start = weekDay.start, .diagnosis = *weekDay.diagnosis});
    if (entries.size() < 2) return;

    Week shown;
    shown.figures = DiagnosisWeek(entries);
    const DiagnosisWeek& figures = shown.figures;
    shown.title = Localization::localized("本周规律");
    shown.badge = Localization::localized("%@ 天", std::to_string(entries.size()));
    shown.items = {
        ReviewFigure{.symbol = "arrow.right",
                     .label = Localization::localized("深度任务尝试"),
                     .value = std::to_string(figures.attempts)},
        ReviewFigure{.symbol = "checkmark.seal",
                     .label = Localization::localized("进入深度工作"),
                     .value = times(figures.entered),
                     .progress = figures.entered >= 1},
        ReviewFigure{.symbol = "scissors",
                     .label = Localization::localized("断点中位数"),
                     .value = figures.medianBreakpoint ? DiagnosisFormat::minutes(*figures.medianBreakpoint)
                                                      : std::string(reviewPageModelNone)},
        ReviewFigure{.symbol = "chart.line.uptrend.xyaxis",
                     .label = Localization::localized("最长尝试"),
                     .value = DiagnosisFormat::minutes(figures.longest)},
    };
    if (figures.medianBreakpoint) shown.remark = medianRemark(*figures.medianBreakpoint);
    if (!figures.sources.empty()) {
        shown.sources = SourceTableModel::Fields{.sources = figures.sources,
                                                 .calendar = fields.calendar,
                                                 .limit = weekSourceLimit,
                                                 .title = Localization::localized("本周打断来源"),
                                                 .weekday = true};
    }
    week = std::move(shown);
}

ReviewPageModel::Fields ReviewPageModel::fieldsOf(const ActivityLogModel& log) {
    const Platform::Instant start = log.day->start;
    Fields fields{.failed = *log.failed, .calendar = log.calendar(), .live = log.isToday()};
    const auto result = log.results->find(start);
    if (result != log.results->end()) fields.result = &result->second;
    const auto diagnosis = log.diagnoses->find(start);
    if (diagnosis != log.diagnoses->end()) fields.diagnosis = &diagnosis->second;
    for (const Domain::TimeRange& day : log.days()) {
        const auto kept = log.diagnoses->find(day.start);
        fields.week.push_back({.start = day.start, .diagnosis = kept != log.diagnoses->end() ? &kept->second : nullptr});
    }
    return fields;
}

}  // namespace MacHost
