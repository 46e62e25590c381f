#pragma once

// The steps of FocusAnalysis::project, shared by the files that implement them.

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Domain::FocusAnalysisSteps {

// What a day's spans of one kind hold, task by task, taken in one pass over them in source order.
//
// The spans are grouped by task id (canonically equal ids share a group). Each group's stays (its
// ranges cut at the window's end only) are merged as they come, as TimeRange::union_ would merge
// them; as each stay closes, its part in the window adds to the group's time, with the deep work
// within it, and a stay that reaches into the window counts into the visits. (A group's ranges cut
// to the window and then merged give the same pieces as its stays cut to the window.) The same pass
// takes the union of all the ranges cut to the window and the earliest end after an instant: a
// large day is read once, and each group's state is all that is kept of it besides the union.
//
// Merging as the ranges come needs their starts to ascend, as a day's spans do; where they do not,
// the stays are taken again in order of their starts and the union the long way, which gives the
// same lists and sums.
class SpanTotals {
public:
    // What one group holds in the window.
    struct Sums {
        bool any = false;  // some time in the window
        double time = 0;
        double deepWork = 0;
    };

    // A task id as the groups are found by: its canonical form (Platform::Text::normalized), whose
    // bytes are equal exactly when ids are canonically equal, and a hash of that form.
    class Key {
    public:
        Key() = default;
        // `storage` keeps the canonical form of an id that is not its own (not ASCII) while the
        // key is in use.
        Key(std::string_view taskID, std::string& storage);

    private:
        friend class SpanTotals;

        std::string_view text_;  // the canonical form
        std::uint32_t hash_ = 0;
        // A canonical form of up to `packed` bytes: all its bytes, in two words (see `pack`).
        std::uint64_t words_[2] = {0, 0};
    };

    // `sessions`: the deep-work sessions' time in the window, ascending with gaps between neighbours
    // (as TimeRange::union_ gives it); empty where no deep work is wanted. A group's time lies within
    // the union of all groups' time, so its time within the sessions is its time within the day's
    // deep work (the sessions within that union), piece for piece. `visits`: whether to count stays.
    SpanTotals(const std::vector<Activity::Span>& spans, const TimeRange& window, Platform::Instant after,
               std::span<const TimeRange> sessions, bool visits);

    // The union of the ranges cut to the window, ascending with gaps between neighbours; moved out.
    std::vector<TimeRange> takeTimeline() { return std::move(timeline_); }
    // The earliest end of a range that is later than `after`, if any.
    std::optional<Platform::Instant> earliestEndAfter() const { return earliestEnd_; }
    // Stays that reach into the window, by length (no bins unless counted); moved out.
    FocusAnalysis::Visits takeVisits() { return std::move(visits_); }

    // The sums of the group of the key's task; none when no span has that task.
    Sums find(const Key& key) const;

private:
    // Canonical forms up to this many bytes are kept in their groups, longer ones in `idText_`.
    static constexpr std::size_t packed = 16;
    // How many spans ahead an id's key is made and its group fetched into the cache.
    static constexpr std::size_t lookAhead = 8;

    // A group, in an open table by the hash of its id: its id and its state while the spans stream
    // past, in one cache line. Groups are reached in no particular order; a lookup reads the line
    // the pass then writes, and the pass fetches it a few spans ahead.
    struct alignas(64) Group {
        std::uint32_t hash = 0;
        std::uint32_t length = 0;
        union {
            std::uint64_t words[2];  // a canonical form of up to `packed` bytes
            std::size_t start;       // else where it starts in `idText_`
        } id{};
        // The stay being merged, if `open`, and the first session that may overlap it.
        Platform::Instant from, to;
        double time = 0;
        double deepWork = 0;
        std::uint32_t session = 0;
        bool used = false;
        bool open = false;
        bool any = false;
    };

    bool matches(const Group& group, const Key& key) const;
    // The slot of the key's group, or else the empty slot where it would go.
    std::size_t slotOf(const Key& key) const;
    // The group of the key's task, added when new; valid until the next group is added.
    Group& groupOf(const Key& key);

    // A stay's piece of positive length, its start no earlier than the last one's.
    void addStay(Group& group, Platform::Instant from, Platform::Instant to);
    void closeStay(Group& group);
    // The union and the stays taken again, for ranges out of order.
    void replay(const std::vector<Activity::Span>& spans);

    std::vector<Group> table_;  // a power of two of slots, at most half of them used
    std::size_t groupCount_ = 0;
    std::string idText_;

    TimeRange window_;
    std::span<const TimeRange> sessions_;
    std::size_t nextSession_ = 0;  // the first session that ends after the last stay's start
    std::vector<TimeRange> timeline_;
    std::optional<Platform::Instant> earliestEnd_;
    FocusAnalysis::Visits visits_;
};

// Rows for the tasks with foreground or playback time in the window, largest foreground time first.
std::vector<FocusAnalysis::Allocation> allocate(const std::vector<Activity::Task>& tasks,
                                                const SpanTotals& foreground, const SpanTotals& playback);

// `FocusAnalysis::seconds(FocusAnalysis::intersect(first, second))` without the list in between, for
// lists with gaps between neighbours (as TimeRange::union_ gives them), whose pieces in common then
// need no merging.
double overlapSeconds(const std::vector<TimeRange>& first, const std::vector<TimeRange>& second);

// A proof paired with its clipped form.
struct Pair {
    const Evaluation* proof;
    Evaluation clipped;
};

struct AttemptsAndReasons {
    std::vector<FocusAnalysis::Attempt> attempts;
    FocusAnalysis::Reasons reasons;
};

AttemptsAndReasons attempts(const std::vector<Pair>& pairs, const FocusAnalysis::Source::Endings& endings,
                            const TimeRange& day, Platform::Instant asOf,
                            const std::vector<TimeRange>& foreground, bool healthy);

}  // namespace Domain::FocusAnalysisSteps
