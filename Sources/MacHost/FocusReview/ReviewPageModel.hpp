#pragma once

// What the review page shows for the activity log model's published values: the header texts, the
// chosen day's block (the failure row, the loading placeholders, or its sections: the summary
// figures, the attempt-flow card, the attempt list and the day's departure sources) and the week's
// roll-up when at least two days of the shown week have a diagnosis. A plain value; the ReviewPage
// widget draws it.

#include "Domain/Activity.hpp"
#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"
#include "MacHost/FocusReview/SourceTableModel.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace MacHost {

class ActivityLogModel;

// The figure of a card of figures; `progress` asks for the progress tint, else the card's own.
struct ReviewFigure {
    std::string symbol;
    std::string label;
    std::string value;
    bool progress = false;
    bool operator==(const ReviewFigure&) const = default;
};

// The day's attempt list: the attempts that are not shallow, the three longest of them marked, the
// rows newest first, and the tasks of attempts and departures.
class ReviewAttempts {
public:
    using Attempt = Diagnosis::Attempt;
    using Task = Domain::Activity::Task;

    struct Fields {
        const Diagnosis* diagnosis = nullptr;
        // The tasks of the result's allocation, in order.
        const std::vector<Task>* tasks = nullptr;
        // The result's instant.
        Platform::Instant now{};
        Platform::Calendar calendar;
        // The chosen day is today.
        bool live = false;
    };

    ReviewAttempts() = default;
    explicit ReviewAttempts(const Fields& fields);

    // The diagnosis's attempts without the shallow ones, in their order.
    std::vector<Attempt> attempts;
    // The ids of the three longest attempts (of equal lengths, the earlier).
    std::set<std::string> marked;
    // The tasks by id; of two tasks with one id, the first.
    std::map<std::string, Task> tasks;
    Platform::Instant now{};
    Platform::Calendar calendar{"UTC"};
    bool live = false;

    std::string title;    // "当天尝试"
    std::string badge;    // the number of attempts
    std::string caption;  // when an attempt becomes deep work
    std::string emptyText;

    bool empty() const { return attempts.empty(); }
    // The attempts as the rows list them: the last one first.
    std::vector<Attempt> rows() const;
    // The attempt's own task; none without a task id or when the id is not known.
    std::optional<Task> task(const Attempt& attempt) const;
    // The task of the attempt's departure; none without a departure, its task id, or that task.
    std::optional<Task> departureTask(const Attempt& attempt) const;

    bool operator==(const ReviewAttempts&) const = default;

    static constexpr std::size_t markedCount = 3;
};

class ReviewPageModel {
public:
    using Result = Domain::FocusAnalysis::Result;

    struct WeekDay {
        Platform::Instant start{};
        // The day's kept diagnosis; none when the day has not been analysed.
        const Diagnosis* diagnosis = nullptr;
    };

    struct Fields {
        // The chosen day's result; null while there is none. Read during construction only.
        const Result* result = nullptr;
        // The chosen day's kept diagnosis; null: computed from the result.
        const Diagnosis* diagnosis = nullptr;
        bool failed = false;
        Platform::Calendar calendar;
        // The chosen day is today.
        bool live = false;
        // The shown week's days, oldest first.
        std::vector<WeekDay> week{};
    };

    enum class Shape { sections, failure, loading };

    // The card of the attempt flow: shown when the diagnosis has attempts of any outcome.
    struct FlowCard {
        std::string title;
        std::string badge;
        bool operator==(const FlowCard&) const = default;
    };

    struct Week {
        DiagnosisWeek figures;
        std::string title;  // "本周规律"
        std::string badge;  // the number of analysed days
        std::vector<ReviewFigure> items;
        // The median breakpoint in words; none without a median.
        std::optional<std::string> remark;
        // The week's departure sources (limit 5, weekdays); none when the week has no source.
        std::optional<SourceTableModel::Fields> sources;
        bool operator==(const Week&) const = default;
    };

    explicit ReviewPageModel(const Fields& fields);

    // The values `log` publishes now; they point into the model.
    static Fields fieldsOf(const ActivityLogModel& log);

    std::string title;
    std::string subtitle;

    Shape shape = Shape::loading;
    std::string failureText;
    std::string retryText;
    std::string loadingLabel;

    // With a result: the day's diagnosis, the summary, the flow card, the attempts and the sources.
    std::optional<Diagnosis> diagnosis;
    std::vector<ReviewFigure> summary;
    std::optional<FlowCard> flow;
    ReviewAttempts attempts;
    std::optional<SourceTableModel::Fields> sources;

    std::optional<Week> week;

    bool operator==(const ReviewPageModel&) const = default;

    // The remark on a week's median breakpoint in seconds.
    static std::string medianRemark(double seconds);

    static constexpr double flowWidth = 501;
    static constexpr int daySourceLimit = 8;
    static constexpr int weekSourceLimit = 5;
    static constexpr int placeholders = 3;
    static constexpr double placeholderHeight = 96;
};

}  // namespace MacHost
