#include "MacHost/FocusReview/Diagnosis.hpp"

#include "MacHost/PageKit/SiteIcons.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace MacHost {
namespace {

// Ranks in place: more attempts first, then the later departure. Equal sources keep their order.
void rank(std::vector<Diagnosis::Source>& sources) {
    std::stable_sort(sources.begin(), sources.end(), [](const Diagnosis::Source& a, const Diagnosis::Source& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.latest > b.latest;
    });
}

// Collects the values of a group; the group agrees when all are equal (absent counting as a value).
class Agreement {
public:
    void add(const std::optional<std::string>& value) {
        if (!seen_) {
            seen_ = true;
            value_ = value;
        } else if (value_ != value) {
            agreed_ = false;
        }
    }
    std::optional<std::string> result() const { return agreed_ ? value_ : std::nullopt; }

private:
    bool seen_ = false;
    bool agreed_ = true;
    std::optional<std::string> value_;
};

// Groups by key in first-seen order.
template <class Group>
struct Groups {
    std::vector<std::string> order;
    std::unordered_map<std::string, Group> byKey;
    Group& operator[](const std::string& key) {
        auto [it, inserted] = byKey.try_emplace(key);
        if (inserted) order.push_back(key);
        return it->second;
    }
};

}  // namespace

Diagnosis::Diagnosis(const Domain::FocusAnalysis::Result& result) : attempts(result.attempts) {
    for (const Attempt& attempt : attempts) ++counts[attempt.outcome];

    std::unordered_map<std::string, const Domain::Activity::Task*> tasks;
    tasks.reserve(result.allocation.size());
    for (const auto& allocation : result.allocation) tasks.try_emplace(allocation.task.id, &allocation.task);

    struct Group {
        Source source;
        double totalSeconds = 0;
        Agreement site;
    };
    Groups<Group> groups;
    for (const Attempt& attempt : attempts) {
        if (!attempt.departure) continue;
        const Attempt::Departure& departure = *attempt.departure;
        const std::string& key =
            departure.app == attempt.app && !departure.title.empty() ? departure.title : departure.app;
        Group& group = groups[key];
        const Domain::Activity::Task* task = nullptr;
        if (departure.taskID) {
            if (auto found = tasks.find(*departure.taskID); found != tasks.end()) task = found->second;
        }
        if (group.source.count == 0) {
            group.source.name = key;
            group.source.latest = departure.at;
        }
        if (!group.source.appID && task) group.source.appID = task->appID;
        ++group.source.count;
        group.totalSeconds += attempt.seconds;
        group.source.latest = std::max(group.source.latest, departure.at);
        group.site.add(task ? SiteIcons::host(task) : std::nullopt);
    }
    sources.reserve(groups.order.size());
    for (const std::string& key : groups.order) {
        Group& group = groups.byKey.at(key);
        group.source.meanSeconds = group.totalSeconds / group.source.count;
        group.source.site = group.site.result();
        sources.push_back(std::move(group.source));
    }
    rank(sources);
}

namespace {

std::optional<Domain::Activity::Task> named(const Diagnosis::Tasks& tasks, const std::optional<std::string>& id) {
    if (!id) return std::nullopt;
    const auto found = tasks.find(*id);
    if (found == tasks.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<Domain::Activity::Task> Diagnosis::task(const Tasks& tasks, const Attempt& attempt) {
    return named(tasks, attempt.taskID);
}

std::optional<Domain::Activity::Task> Diagnosis::departureTask(const Tasks& tasks, const Attempt& attempt) {
    return attempt.departure ? named(tasks, attempt.departure->taskID) : std::nullopt;
}

int Diagnosis::count(Outcome outcome) const {
    const auto found = counts.find(outcome);
    return found == counts.end() ? 0 : found->second;
}

std::vector<Diagnosis::Attempt> Diagnosis::attemptsWith(Outcome outcome) const {
    std::vector<Attempt> matching;
    for (const Attempt& attempt : attempts)
        if (attempt.outcome == outcome) matching.push_back(attempt);
    return matching;
}

double Diagnosis::longest() const {
    double longest = 0;
    for (const Attempt& attempt : attempts) longest = std::max(longest, attempt.seconds);
    return longest;
}

DiagnosisWeek::DiagnosisWeek(const std::vector<Entry>& entries) {
    std::vector<double> interrupted;
    struct Group {
        Diagnosis::Source source;
        double weightedSeconds = 0;
        Agreement site;
        bool started = false;
    };
    Groups<Group> groups;
    for (const Entry& entry : entries) {
        const Diagnosis& diagnosis = entry.diagnosis;
        const Day day{entry.start,
                      static_cast<int>(diagnosis.attempts.size()) - diagnosis.count(Diagnosis::Outcome::shallow),
                      diagnosis.count(Diagnosis::Outcome::deepWork)};
        days.push_back(day);
        attempts += day.attempts;
        entered += day.entered;
        longest = std::max(longest, diagnosis.longest());
        for (const auto& attempt : diagnosis.attempts)
            if (attempt.outcome == Diagnosis::Outcome::interrupted) interrupted.push_back(attempt.seconds);
        for (const Diagnosis::Source& member : diagnosis.sources) {
            Group& group = groups[member.name];
            if (!group.started) {
                group.started = true;
                group.source.name = member.name;
                group.source.latest = member.latest;
            }
            if (!group.source.appID) group.source.appID = member.appID;
            group.source.count += member.count;
            group.weightedSeconds += member.meanSeconds * member.count;
            group.source.latest = std::max(group.source.latest, member.latest);
            group.site.add(member.site);
        }
    }
    for (const std::string& key : groups.order) {
        Group& group = groups.byKey.at(key);
        group.source.meanSeconds = group.source.count > 0 ? group.weightedSeconds / group.source.count : 0;
        group.source.site = group.site.result();
        sources.push_back(std::move(group.source));
    }
    rank(sources);
    if (!interrupted.empty()) {
        std::sort(interrupted.begin(), interrupted.end());
        const std::size_t middle = interrupted.size() / 2;
        medianBreakpoint = interrupted.size() % 2 == 1 ? interrupted[middle]
                                                       : (interrupted[middle - 1] + interrupted[middle]) * 0.5;
    }
}

}  // namespace MacHost
