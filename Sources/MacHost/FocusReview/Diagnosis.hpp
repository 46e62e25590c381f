#pragma once

// A day's deep-work attempts as the focus review pages show them: the attempts, how many ended in
// each outcome and where attention went when they ended (departure sources, grouped and ranked),
// and the roll-up of several days for the weekly review. Plain values computed from their inputs.

#include "Domain/Activity.hpp"
#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {

struct Diagnosis {
    using Attempt = Domain::FocusAnalysis::Attempt;
    using Outcome = Attempt::Outcome;

    // Where attention went: one group of departures.
    struct Source {
        // The application the user went to, or, within the attempt's own application, the title of
        // what the user went to.
        std::string name;
        // Of the first departure of the group whose task is known.
        std::optional<std::string> appID;
        int count = 0;
        // Mean attempt length in seconds.
        double meanSeconds = 0;
        Platform::Instant latest{};
        // The public host shared by every attempt of the group.
        std::optional<std::string> site;

        const std::string& id() const { return name; }
        bool operator==(const Source&) const = default;
    };

    Diagnosis() = default;
    explicit Diagnosis(const Domain::FocusAnalysis::Result& result);

    std::vector<Attempt> attempts;
    // Outcomes without attempts have no entry.
    std::map<Outcome, int> counts;
    // Most departures first; at equal counts, the latest departure first.
    std::vector<Source> sources;

    int count(Outcome outcome) const;
    std::vector<Attempt> attemptsWith(Outcome outcome) const;

    // The tasks of the attempts by id, as the pages keep them.
    using Tasks = std::map<std::string, Domain::Activity::Task>;
    // The attempt's own task; none without a task id or when the id is not in `tasks`.
    static std::optional<Domain::Activity::Task> task(const Tasks& tasks, const Attempt& attempt);
    // The task of the attempt's departure; none without a departure, its task id, or that task.
    static std::optional<Domain::Activity::Task> departureTask(const Tasks& tasks, const Attempt& attempt);
    // The longest attempt in seconds, whatever its outcome; 0 without attempts.
    double longest() const;

    bool operator==(const Diagnosis&) const = default;
};

// Several days' diagnoses rolled up, in the order given.
struct DiagnosisWeek {
    struct Day {
        Platform::Instant start{};
        // Attempts that are not shallow.
        int attempts = 0;
        // Attempts that became deep work.
        int entered = 0;
        bool operator==(const Day&) const = default;
    };
    struct Entry {
        Platform::Instant start{};
        Diagnosis diagnosis;
    };

    DiagnosisWeek() = default;
    explicit DiagnosisWeek(const std::vector<Entry>& entries);

    std::vector<Day> days;
    int attempts = 0;
    int entered = 0;
    // Merged by name, ranked like a day's.
    std::vector<Diagnosis::Source> sources;
    // Median length of the interrupted attempts; none without one.
    std::optional<double> medianBreakpoint;
    double longest = 0;

    bool operator==(const DiagnosisWeek&) const = default;
};

}  // namespace MacHost
