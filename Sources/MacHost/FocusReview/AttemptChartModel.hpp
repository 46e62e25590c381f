#pragma once

// What the popover's attempt card shows of a day's diagnosis: the attempts that are not shallow, the
// last three of them as rows (also the ones the timeline labels), the count texts, and the tasks of
// attempts and departures. A plain value; the AttemptChart widget draws it.

#include "Domain/Activity.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace MacHost {

class AttemptChartModel {
public:
    using Attempt = Diagnosis::Attempt;
    using Task = Domain::Activity::Task;

    AttemptChartModel(const Diagnosis& diagnosis, const std::vector<Task>& tasks);

    // The diagnosis's attempts without the shallow ones, in their order.
    std::vector<Attempt> shown;
    // The last three shown attempts, in the same order.
    std::vector<Attempt> recent;
    // The ids of the recent attempts.
    std::set<std::string> marked;
    // The tasks by id; of two tasks with one id, the first.
    std::map<std::string, Task> tasks;

    std::string title;    // "今日尝试"
    std::string badge;    // the number of shown attempts
    std::string caption;  // when an attempt becomes deep work
    std::string emptyText;
    // The number of shown attempts before the recent ones; none when there are none.
    std::optional<std::string> earlier;

    bool empty() const { return shown.empty(); }
    // The attempt's own task; none without a task id or when the id is not known.
    std::optional<Task> task(const Attempt& attempt) const;
    // The task of the attempt's departure; none without a departure, its task id, or that task.
    std::optional<Task> departureTask(const Attempt& attempt) const;

    static constexpr std::size_t recentCount = 3;
};

}  // namespace MacHost
