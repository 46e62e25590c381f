#include "Domain/FocusAnalysis/FocusAnalysisSteps.hpp"

#include <algorithm>
#include <limits>

namespace Domain::FocusAnalysisSteps {

namespace {

// Upper bounds, in seconds, of the first three visit bins; longer visits go to the fourth.
constexpr double binLimits[] = {900, 1800, 3600};

// The union of `ranges` cut to `window`, for ranges in any order.
std::vector<TimeRange> unionOfPieces(std::span<const TimeRange> ranges, const TimeRange& window) {
    std::vector<TimeRange> pieces;
    pieces.reserve(ranges.size());
    for (const TimeRange& range : ranges) {
        if (auto piece = range.intersection(window)) pieces.push_back(*piece);
    }
    return TimeRange::union_(pieces);
}

}  // namespace

SpanGroups::SpanGroups(const std::vector<Activity::Span>& spans, const TimeRange& window, Platform::Instant after) {
    // One pass over the spans finds each one's group, counts the groups' sizes, keeps the ranges in
    // order and merges their pieces in the window as `cut` does; a second, over those ranges only,
    // places them group by group.
    std::vector<std::uint32_t> groupOf(spans.size());
    all_.reserve(spans.size());
    offsets_.push_back(0);
    makeRoom();
    timeline_.reserve(spans.size());
    bool ascending = true;  // the pieces' starts so far ascend
    Platform::Instant lastStart;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::string_view taskID = spans[i].taskID;
        const auto hash = static_cast<std::uint32_t>(Platform::Text::canonicalHash(taskID));
        std::uint32_t group = lookUp(taskID, hash);
        if (group == none) {
            makeRoom();
            group = static_cast<std::uint32_t>(size());
            idText_.append(taskID);
            idStarts_.push_back(idText_.size());
            offsets_.push_back(0);
            const std::size_t mask = slots_.size() - 1;
            std::size_t slot = hash & mask;
            while (slots_[slot].group != none) slot = (slot + 1) & mask;
            slots_[slot] = {hash, group};
        }
        groupOf[i] = group;
        ++offsets_[group + 1];
        const TimeRange& range = spans[i].range;
        all_.push_back(range);
        if (range.end > after && (!earliestEnd_ || range.end < *earliestEnd_)) earliestEnd_ = range.end;
        // `cut`, inline.
        const Platform::Instant from = std::max(range.start, window.start);
        const Platform::Instant to = std::min(range.end, window.end);
        if (!(to > from) || !ascending) continue;
        if (!timeline_.empty() && from < lastStart) {
            ascending = false;
            continue;
        }
        lastStart = from;
        if (!timeline_.empty() && timeline_.back().end >= from) {
            timeline_.back().end = std::max(timeline_.back().end, to);
        } else {
            timeline_.emplace_back(from, to);
        }
    }
    // Pieces out of order: `cut` takes them the long way.
    if (!ascending) timeline_ = cut(all_, window);
    for (std::size_t g = 1; g < offsets_.size(); ++g) offsets_[g] += offsets_[g - 1];
    ranges_.resize(spans.size());
    std::vector<std::size_t> next(offsets_.begin(), offsets_.end() - 1);
    for (std::size_t i = 0; i < all_.size(); ++i) ranges_[next[groupOf[i]]++] = all_[i];
}

std::uint32_t SpanGroups::lookUp(std::string_view taskID, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& entry = slots_[slot];
        if (entry.group == none) return none;
        if (entry.hash == hash && Platform::Text::canonicallyEqual(id(entry.group), taskID)) return entry.group;
    }
}

void SpanGroups::makeRoom() {
    // At most half the slots in use, so that probes stay short and one is always free.
    if (2 * (size() + 1) <= slots_.size()) return;
    std::vector<Slot> slots(std::max<std::size_t>(16, 2 * slots_.size()));
    const std::size_t mask = slots.size() - 1;
    for (const Slot& entry : slots_) {
        if (entry.group == none) continue;
        std::size_t slot = entry.hash & mask;
        while (slots[slot].group != none) slot = (slot + 1) & mask;
        slots[slot] = entry;
    }
    slots_ = std::move(slots);
}

std::span<const TimeRange> SpanGroups::find(std::string_view taskID) const {
    const std::uint32_t group = indexOf(taskID);
    return group == none ? std::span<const TimeRange>() : (*this)[group];
}

std::uint32_t SpanGroups::indexOf(std::string_view taskID) const {
    return lookUp(taskID, static_cast<std::uint32_t>(Platform::Text::canonicalHash(taskID)));
}

std::vector<TimeRange> cut(std::span<const TimeRange> ranges, const TimeRange& window) {
    // The pieces are merged as they come while their starts ascend, as a day's spans do: one pass,
    // and no list of pieces the size of the day to write and read again. Pieces out of order go to
    // TimeRange::union_, which sorts them first; both ways give the same list.
    std::vector<TimeRange> merged;
    merged.reserve(ranges.size());
    Platform::Instant lastStart;
    for (const TimeRange& range : ranges) {
        // TimeRange::intersection, inline.
        const Platform::Instant from = std::max(range.start, window.start);
        const Platform::Instant to = std::min(range.end, window.end);
        if (!(to > from)) continue;
        if (!merged.empty() && from < lastStart) return unionOfPieces(ranges, window);
        lastStart = from;
        if (!merged.empty() && merged.back().end >= from) {
            merged.back().end = std::max(merged.back().end, to);
        } else {
            merged.emplace_back(from, to);
        }
    }
    return merged;
}

ForegroundByGroup foregroundByGroup(const SpanGroups& foreground, const TimeRange& window,
                                    const std::vector<TimeRange>& deepWork) {
    ForegroundByGroup result;
    result.groups.resize(foreground.size());
    result.visits.bins = {0, 0, 0, 0};
    // Stays are cut at the analysis instant only: a stay that began before the day counts whole.
    const TimeRange untilNow(Platform::Instant(std::numeric_limits<double>::lowest()), window.end);
    for (std::size_t group = 0; group < foreground.size(); ++group) {
        const std::span<const TimeRange> ranges = foreground[group];
        const std::vector<TimeRange> time = cut(ranges, window);
        if (!time.empty()) {
            result.groups[group] = {
                .any = true,
                .foreground = FocusAnalysis::seconds(time),
                .deepWork = FocusAnalysis::seconds(FocusAnalysis::intersect(time, deepWork)),
            };
        }
        for (const auto& stretch : cut(ranges, untilNow)) {
            if (!stretch.intersection(window)) continue;
            double length = stretch.end - stretch.start;
            std::size_t bin = 0;
            while (bin < std::size(binLimits) && length > binLimits[bin]) ++bin;
            ++result.visits.bins[bin];
        }
    }
    return result;
}

std::vector<FocusAnalysis::Allocation> allocate(const std::vector<Activity::Task>& tasks,
                                                const SpanGroups& foreground, const ForegroundByGroup& sums,
                                                const SpanGroups& playback, const TimeRange& window) {
    // Rows are ordered by their sums first and take their tasks' copies after: moving whole tasks
    // about while sorting costs more than the rest of this step.
    struct Row {
        const Activity::Task* task;
        double foreground, deepWork, playback;
    };
    std::vector<Row> rows;
    for (const auto& task : tasks) {
        const std::uint32_t group = foreground.indexOf(task.id);
        const ForegroundByGroup::Sums none;
        const ForegroundByGroup::Sums& own = group == SpanGroups::none ? none : sums.groups[group];
        auto playbackTime = cut(playback.find(task.id), window);
        if (!own.any && playbackTime.empty()) continue;
        rows.push_back({
            .task = &task,
            .foreground = own.foreground,
            .deepWork = own.deepWork,
            .playback = FocusAnalysis::seconds(playbackTime),
        });
    }
    // The rows' places in sorted order; the tasks are then copied in their own order, which reads
    // them from memory front to back, each into its place.
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const Row& a = rows[x];
        const Row& b = rows[y];
        if (a.foreground != b.foreground) return a.foreground > b.foreground;
        return Platform::Text::canonicalCompare(a.task->id, b.task->id) < 0;
    });
    std::vector<std::uint32_t> place(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) place[order[i]] = static_cast<std::uint32_t>(i);
    std::vector<FocusAnalysis::Allocation> allocation(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FocusAnalysis::Allocation& slot = allocation[place[i]];
        slot.task = *rows[i].task;
        slot.foregroundSeconds = rows[i].foreground;
        slot.deepWorkSeconds = rows[i].deepWork;
        slot.playbackSeconds = rows[i].playback;
    }
    return allocation;
}

}  // namespace Domain::FocusAnalysisSteps
