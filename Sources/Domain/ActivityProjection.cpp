#include "Domain/Activity.hpp"

#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Domain::Activity {

namespace {

bool inOrder(const Fact& a, const Fact& b) {
    return a.at < b.at || (a.at == b.at && a.frameID <= b.frameID);
}

// Evidence gathered list by list (the interval's own, then each fact's), in the order gathered.
struct Gathered {
    std::vector<const Evidence*> entries;
    std::vector<std::size_t> starts;  // where each list begins in `entries`

    void add(const std::vector<Evidence>& list) {
        starts.push_back(entries.size());
        for (const Evidence& evidence : list) entries.push_back(&evidence);
    }
};

// The distinct evidence gathered, in evidence order; of canonically equal entries the first one
// gathered stays. Each version is reduced to its comparison key once. Each list is put in order on
// its own (a fact's evidence is all of its own frame), and the whole only when the lists, so
// ordered, do not follow each other (facts in capture order carry ascending frames).
std::vector<Evidence> ordered(const Gathered& gathered) {
    struct Keyed {
        const Evidence* evidence;
        std::string_view key;  // the version's comparison key; empty when it has none
        std::size_t position;
    };
    std::deque<std::string> normalizedKeys;  // stays where it is: `key` may view these
    std::vector<Keyed> list;
    list.reserve(gathered.entries.size());
    for (const Evidence* evidence : gathered.entries) {
        std::string_view key;
        if (evidence->versionID) {
            key = *evidence->versionID;
            if (!Platform::Text::isAscii(key)) key = normalizedKeys.emplace_back(Platform::Text::normalized(key));
        }
        list.push_back(Keyed{.evidence = evidence, .key = key, .position = list.size()});
    }
    // Absent versions first, then versions by key: `evidenceLess`, ties kept in the order gathered.
    const auto order = [](const Keyed& a, const Keyed& b) {
        if (a.evidence->frameID != b.evidence->frameID) return a.evidence->frameID < b.evidence->frameID;
        const bool aHas = a.evidence->versionID.has_value(), bHas = b.evidence->versionID.has_value();
        if (aHas != bHas) return !aHas;
        if (const int c = a.key.compare(b.key); c != 0) return c < 0;
        return a.position < b.position;
    };
    for (std::size_t i = 0; i < gathered.starts.size(); ++i) {
        const auto begin = list.begin() + static_cast<std::ptrdiff_t>(gathered.starts[i]);
        const auto end = i + 1 < gathered.starts.size()
                             ? list.begin() + static_cast<std::ptrdiff_t>(gathered.starts[i + 1])
                             : list.end();
        if (!std::is_sorted(begin, end, order)) std::sort(begin, end, order);
    }
    if (!std::is_sorted(list.begin(), list.end(), order)) std::sort(list.begin(), list.end(), order);
    std::vector<Evidence> result;
    result.reserve(list.size());
    const Keyed* kept = nullptr;
    for (const Keyed& entry : list) {
        const bool same = kept != nullptr && kept->evidence->frameID == entry.evidence->frameID &&
                          kept->evidence->versionID.has_value() == entry.evidence->versionID.has_value() &&
                          kept->key == entry.key;
        if (same) continue;
        result.push_back(*entry.evidence);
        kept = &entry;
    }
    return result;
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
            if (!pending_) pending_.emplace().add(last.evidence);
            pending_->add(fact.evidence);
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
    // The evidence of the interval being extended, as gathered: the interval's own list (left as it
    // is until the interval closes) and that of each fact added, all of which outlive the run.
    std::optional<Gathered> pending_;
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
