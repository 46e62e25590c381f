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

// The spans' ranges grouped by task id (canonically equal ids share a group), each group in source
// order. All ranges lie side by side in one list, group after group: a day's spans are read once
// here, in order, and each group is then read from memory of its own, as are the ranges in source
// order.
//
// The same pass also takes the union of the ranges cut to a window (as `cut` gives it) and the
// earliest end after an instant: a large day is read in one pass rather than one for each.
class SpanGroups {
public:
    SpanGroups(const std::vector<Activity::Span>& spans, const TimeRange& window, Platform::Instant after);

    // `cut(all(), window)`; the list is moved out.
    std::vector<TimeRange> takeTimeline() { return std::move(timeline_); }
    // The earliest end of a range that is later than `after`, if any.
    std::optional<Platform::Instant> earliestEndAfter() const { return earliestEnd_; }

    // The ranges of the group of `taskID`; empty when no span has it.
    std::span<const TimeRange> find(std::string_view taskID) const;
    // The index of the group of `taskID`, or `none` when no span has it.
    static constexpr std::uint32_t none = static_cast<std::uint32_t>(-1);
    std::uint32_t indexOf(std::string_view taskID) const;

    // Every span's range, in source order.
    const std::vector<TimeRange>& all() const { return all_; }

    std::size_t size() const { return offsets_.size() - 1; }
    // The ranges of the group at `index` (in order of first appearance).
    std::span<const TimeRange> operator[](std::size_t index) const {
        return std::span<const TimeRange>(ranges_).subspan(offsets_[index], offsets_[index + 1] - offsets_[index]);
    }

private:
    // The group of `taskID`, or `none`.
    std::uint32_t lookUp(std::string_view taskID, std::uint32_t hash) const;
    // Room in the table for one more group.
    void makeRoom();

    // Group index by task id: an open table of the ids' hashes (their low 32 bits), probed one slot
    // after the other, and the groups' ids side by side in one text. A lookup reads a slot and, on a
    // matching hash, the id; both stay small enough for the fastest cache while the spans stream past.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t group = none;
    };
    std::string_view id(std::uint32_t group) const {
        return std::string_view(idText_).substr(idStarts_[group], idStarts_[group + 1] - idStarts_[group]);
    }
    std::vector<Slot> slots_;
    std::string idText_;
    std::vector<std::size_t> idStarts_{0};  // group `g`'s id is idText_[idStarts_[g], idStarts_[g + 1])
    std::vector<TimeRange> all_;
    std::vector<TimeRange> ranges_;
    // Group `g` is `ranges_[offsets_[g], offsets_[g + 1])`.
    std::vector<std::size_t> offsets_;
    std::vector<TimeRange> timeline_;
    std::optional<Platform::Instant> earliestEnd_;
};

// The union of `ranges` cut to `window`.
std::vector<TimeRange> cut(std::span<const TimeRange> ranges, const TimeRange& window);

// What each foreground group holds in `window` (which ends at the analysis instant): its foreground
// time and the deep work within it, and its stays counted into the visits. One pass over the groups
// serves both, each group read from memory once.
struct ForegroundByGroup {
    struct Sums {
        bool any = false;  // some foreground time in the window
        double foreground = 0;
        double deepWork = 0;
    };
    std::vector<Sums> groups;  // by group index
    // Foreground stays by length, for stays that reach into the window.
    FocusAnalysis::Visits visits;
};
ForegroundByGroup foregroundByGroup(const SpanGroups& foreground, const TimeRange& window,
                                    const std::vector<TimeRange>& deepWork);

// Rows for the tasks with foreground or playback time in `window`, largest foreground time first.
std::vector<FocusAnalysis::Allocation> allocate(const std::vector<Activity::Task>& tasks,
                                                const SpanGroups& foreground, const ForegroundByGroup& sums,
                                                const SpanGroups& playback, const TimeRange& window);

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
