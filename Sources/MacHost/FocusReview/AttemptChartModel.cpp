#include "MacHost/FocusReview/AttemptChartModel.hpp"

#include "Localization/Localized.hpp"

#include <iterator>

namespace MacHost {

AttemptChartModel::AttemptChartModel(const Diagnosis& diagnosis, const std::vector<Task>& tasks_) {
    for (const Attempt& attempt : diagnosis.attempts) {
        if (attempt.outcome != Diagnosis::Outcome::shallow) shown.push_back(attempt);
    }
    const std::size_t skipped = shown.size() > recentCount ? shown.size() - recentCount : 0;
    recent.assign(shown.begin() + static_cast<std::ptrdiff_t>(skipped), shown.end());
    for (const Attempt& attempt : recent) marked.insert(attempt.id);
    for (const Task& task : tasks_) tasks.try_emplace(task.id, task);

    title = Localization::localized("今日尝试");
    badge = Localization::localized("%@ 次", std::to_string(shown.size()));
    caption = Localization::localized("满 30 分进入深度工作");
    emptyText = Localization::localized("今天还没有深度任务的尝试");
    if (skipped > 0) earlier = Localization::localized("更早 %@ 次", std::to_string(skipped));
}

std::optional<AttemptChartModel::Task> AttemptChartModel::task(const Attempt& attempt) const { return Diagnosis::task(tasks, attempt); }

std::optional<AttemptChartModel::Task> AttemptChartModel::departureTask(const Attempt& attempt) const {
    return Diagnosis::departureTask(tasks, attempt);
}

}  // namespace MacHost
