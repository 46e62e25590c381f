#include "Domain/Activity.hpp"

#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Domain::Activity {

namespace {

bool inOrder(const Fact& a, const Fact& b) {
    return a.at < b.at || (a.at == b.at && a.frameID <= b.frameID);
}

std::vector<Evidence> ordered(const std::unordered_set<Evidence>& set) {
    std::vector<Evidence> list(set.begin(), set.end());
    std::sort(list.begin(), list.end(), evidenceLess);
    return list;
}

class Projector {
public:
    explicit Projector(std::size_t count) { intervals_.reserve(count / 4 + 1); }

    // `facts` yields the ordered facts by position.
    template <typename Facts>
    void run(const Facts& facts, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const Fact& fact = facts(i);
            Platform::Instant next = i + 1 < count ? facts(i + 1).at : fact.validThrough;
            step(fact, next);
        }
        closePending();
    }

    Projection result() && {
        Projection projection;
        projection.tasks.reserve(tasks_.size());
        for (auto& entry : tasks_) projection.tasks.push_back(std::move(entry.second));
        std::sort(projection.tasks.begin(), projection.tasks.end(),
                  [](const Task& a, const Task& b) { return Platform::Text::canonicalCompare(a.id, b.id) < 0; });
        projection.intervals = std::move(intervals_);
        return projection;
    }

private:
    void step(const Fact& fact, Platform::Instant next) {
        if (fact.boundary || !fact.task) {
            continuing_ = false;
            return;
        }
        const Task& task = *fact.task;
        auto stored = tasks_.find(task.id);
        const Task* storedTask = stored == tasks_.end() ? nullptr : &stored->second;
        Task merged = task.preservingTitle(storedTask);
        if (storedTask != nullptr) {
            const Object* storedObject = storedTask->object ? &*storedTask->object : nullptr;
            merged.object = merged.object ? merged.object->filling(storedObject) : Object{}.filling(storedObject);
        }
        if (stored == tasks_.end()) {
            tasks_.emplace(task.id, std::move(merged));
        } else {
            stored->second = std::move(merged);
        }

        Platform::Instant end = std::min(next, fact.validThrough);
        if (!(end > fact.at)) {
            continuing_ = false;
            return;
        }

        if (continuing_ && !intervals_.empty() && Platform::Text::canonicallyEqual(intervals_.back().taskID, task.id) &&
            intervals_.back().range.end == fact.at) {
            Interval& last = intervals_.back();
            last.range.end = end;
            if (!pending_) pending_.emplace(last.evidence.begin(), last.evidence.end());
            pending_->insert(fact.evidence.begin(), fact.evidence.end());
            return;
        }

        closePending();
        intervals_.push_back(Interval{
            .id = std::to_string(fact.frameID) + ":" + task.id,
            .taskID = task.id,
            .range = TimeRange(fact.at, end),
            .evidence = fact.evidence,
            .playback = std::nullopt,
            .estimated = std::nullopt,
        });
        continuing_ = true;
    }

    void closePending() {
        if (!pending_) return;
        intervals_.back().evidence = ordered(*pending_);
        pending_.reset();
    }

    // Keyed by task id; ids that are canonically equivalent name one task.
    std::unordered_map<std::string, Task, Platform::Text::CanonicalHash, Platform::Text::CanonicalEqual> tasks_;
    std::vector<Interval> intervals_;
    std::optional<std::unordered_set<Evidence>> pending_;
    bool continuing_ = false;
};

}  // namespace

Projection project(const std::vector<Fact>& facts) {
    Projector projector(facts.size());
    bool sorted = true;
    for (std::size_t i = 1; i < facts.size() && sorted; ++i) sorted = inOrder(facts[i - 1], facts[i]);
    if (sorted) {
        projector.run([&facts](std::size_t i) -> const Fact& { return facts[i]; }, facts.size());
    } else {
        std::vector<const Fact*> order;
        order.reserve(facts.size());
        for (const Fact& fact : facts) order.push_back(&fact);
        std::stable_sort(order.begin(), order.end(), [](const Fact* a, const Fact* b) {
            return a->at < b->at || (a->at == b->at && a->frameID < b->frameID);
        });
        projector.run([&order](std::size_t i) -> const Fact& { return *order[i]; }, order.size());
    }
    return std::move(projector).result();
}

}  // namespace Domain::Activity
