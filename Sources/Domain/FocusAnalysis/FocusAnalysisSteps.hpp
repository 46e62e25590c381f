#pragma once

// The steps of FocusAnalysis::project, shared by the files that implement them.

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include <cstdint>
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
class SpanGroups {
public:
    explicit SpanGroups(const std::vector<Activity::Span>& spans);

    // The ranges of the group of `taskID`; empty when no span has it.
    std::span<const TimeRange> find(std::string_view taskID) const;

    // Every span's range, in source order.
    const std::vector<TimeRange>& all() const { return all_; }

    std::size_t size() const { return offsets_.size() - 1; }
    // The ranges of the group at `index` (in order of first appearance).
    std::span<const TimeRange> operator[](std::size_t index) const {
        return std::span<const TimeRange>(ranges_).subspan(offsets_[index], offsets_[index + 1] - offsets_[index]);
    }

private:
    // The group of `taskID`, or `none`.
    static constexpr std::uint32_t none = static_cast<std::uint32_t>(-1);
    std::uint32_t lookUp(std::string_view taskID, std::size_t hash) const;
    // Room in the table for one more group.
    void makeRoom();

    // Group index by task id: an open table of the ids' hashes, probed one slot after the other, and
    // a copy of each group's id. A lookup reads a slot and, on a matching hash, the id; both lists
    // stay small and in the cache while the spans stream past.
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t group = none;
    };
    std::vector<Slot> slots_;
    std::vector<std::string> ids_;
    std::vector<TimeRange> all_;
    std::vector<TimeRange> ranges_;
    // Group `g` is `ranges_[offsets_[g], offsets_[g + 1])`.
    std::vector<std::size_t> offsets_;
};

// The union of `ranges` cut to `window`.
std::vector<TimeRange> cut(std::span<const TimeRange> ranges, const TimeRange& window);

// Rows for the tasks with foreground or playback time in `window`, largest foreground time first.
std::vector<FocusAnalysis::Allocation> allocate(const std::vector<Activity::Task>& tasks,
                                                const SpanGroups& foreground, const SpanGroups& playback,
                                                const TimeRange& window, const std::vector<TimeRange>& deepWork);

// Foreground stays by length, for stays that reach into `window` (which ends at the analysis instant).
FocusAnalysis::Visits visits(const SpanGroups& foreground, const TimeRange& window);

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
