#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/FocusAnalysis/FocusAnalysisSteps.hpp"

#include <algorithm>
#include <cmath>

namespace Domain {

using Platform::Instant;

namespace {

// Allowed shortfall of a proof against the instant it should reach.
constexpr double proofTolerance = 0.000001;
// Allowed excess of the per-task foreground sums before tasks count as overlapping.
constexpr double overlapTolerance = 0.000001;

// `now` held within the day: the day's start before it, the day's end at or after its end.
Instant analysisInstant(const TimeRange& day, Instant now) {
    Instant value = now < day.start ? day.start : now;
    if (!(value < day.end)) value = day.end;
    return value;
}

// The first index from `from` whose range ends after `instant`; ranges ascend, so ends do too.
std::size_t firstEndingAfter(const std::vector<TimeRange>& ranges, std::size_t from, Instant instant) {
    std::size_t low = from, high = ranges.size();
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (ranges[middle].end > instant) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// The next instant after `instant` that is a whole minute since 1970.
Instant nextWholeMinute(Instant instant) {
    return Instant::fromUnix((std::floor(instant.unixSeconds() / 60) + 1) * 60);
}

// `foreground` and `playback`: the earliest ends of the source's spans after `asOf`.
std::optional<Instant> nextChange(const FocusAnalysis::Source& source, std::optional<Instant> foreground,
                                  std::optional<Instant> playback, Instant asOf) {
    // Seen at the day's end, the result never changes again: later instants clamp to the same one.
    if (!(source.day.end > asOf)) return std::nullopt;
    std::optional<Instant> earliest;
    auto consider = [&](Instant candidate) {
        if (candidate > asOf && (!earliest || candidate < *earliest)) earliest = candidate;
    };
    if (foreground) consider(*foreground);
    if (playback) consider(*playback);
    for (const auto& proof : source.proofs) consider(proof.through());
    if (!earliest) return std::nullopt;
    return std::min({nextWholeMinute(asOf), *earliest, source.day.end});
}

}  // namespace

std::vector<TimeRange> FocusAnalysis::intersect(const std::vector<TimeRange>& first,
                                                const std::vector<TimeRange>& second) {
    // One forward sweep; runs of ranges lying wholly before the other list's current range are
    // skipped by binary search, so a short list against a long one costs little.
    std::vector<TimeRange> pieces;
    std::size_t i = 0, j = 0;
    while (i < first.size() && j < second.size()) {
        const TimeRange& a = first[i];
        const TimeRange& b = second[j];
        if (!(a.end > b.start)) {
            i = firstEndingAfter(first, i + 1, b.start);
            continue;
        }
        if (!(b.end > a.start)) {
            j = firstEndingAfter(second, j + 1, a.start);
            continue;
        }
        Instant start = std::max(a.start, b.start);
        Instant end = std::min(a.end, b.end);
        if (end > start) pieces.emplace_back(start, end);
        if (a.end < b.end) {
            ++i;
        } else {
            ++j;
        }
    }
    return TimeRange::union_(pieces);
}

Evaluation FocusAnalysis::clip(const Evaluation& evaluation, Instant at) {
    const Assessment& assessment = evaluation.assessment();
    Instant end = assessment.closedAt ? std::min(*assessment.closedAt, at) : at;
    Instant limit = std::min(evaluation.through(), end);
    if (assessment.invalidatedAt || evaluation.boundary() == Evaluation::Boundary::revision) {
        return Evaluation({
            .assessment = assessment,
            .coverage = {},
            .through = end,
            .complete = false,
            .boundary = Evaluation::Boundary::revision,
        });
    }
    TimeRange proofWindow(assessment.startedAt, limit);
    std::vector<TimeRange> pieces;
    for (const auto& range : evaluation.coverage()) {
        if (auto piece = range.intersection(proofWindow)) pieces.push_back(*piece);
    }
    std::optional<Evaluation::Boundary> boundary;
    if (end > evaluation.through()) boundary = evaluation.boundary().value_or(Evaluation::Boundary::coverage);
    return Evaluation({
        .assessment = assessment,
        .coverage = std::move(pieces),
        .through = limit,
        .complete = evaluation.through() - end >= -proofTolerance,
        .boundary = boundary,
    });
}

FocusAnalysis::Result FocusAnalysis::project(const Source& source, std::optional<Instant> at, bool healthy) {
    using namespace FocusAnalysisSteps;

    Result result;
    result.day = source.day;
    result.version = source.version;
    result.asOf = analysisInstant(source.day, at.value_or(source.asOf));
    const Instant asOf = result.asOf;
    const TimeRange window(source.day.start, asOf);

    // The time lines, taken in the same pass.
    SpanGroups foregroundGroups(source.foreground, window, asOf);
    SpanGroups playbackGroups(source.playback, window, asOf);
    result.timeline.foreground = foregroundGroups.takeTimeline();
    result.timeline.playback = playbackGroups.takeTimeline();

    // Each proof as it stood at the analysis instant.
    std::vector<Pair> pairs;
    pairs.reserve(source.proofs.size());
    for (const auto& proof : source.proofs) pairs.push_back({&proof, clip(proof, asOf)});

    // Deep work counts only while something was in the foreground.
    {
        std::vector<TimeRange> pieces;
        for (const auto& pair : pairs) {
            for (const auto& piece : pair.clipped.sessions(window)) pieces.push_back(piece.range);
        }
        result.timeline.deepWork = intersect(TimeRange::union_(pieces), result.timeline.foreground);
    }

    ForegroundByGroup byGroup = foregroundByGroup(foregroundGroups, window, result.timeline.deepWork);
    result.allocation = allocate(source.tasks, foregroundGroups, byGroup, playbackGroups, window);
    result.visits = std::move(byGroup.visits);

    auto story = attempts(pairs, source.endings, source.day, asOf, result.timeline.foreground, healthy);
    result.attempts = std::move(story.attempts);
    result.reasons = std::move(story.reasons);

    if (healthy) {
        result.timeline.ongoing = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& pair) {
            return pair.clipped.running() && pair.proof->through() > asOf;
        });
        result.nextChange =
            nextChange(source, foregroundGroups.earliestEndAfter(), playbackGroups.earliestEndAfter(), asOf);
    }

    double allocated = 0;
    for (const auto& row : result.allocation) allocated += row.foregroundSeconds;
    result.overlappingTasks = allocated > seconds(result.timeline.foreground) + overlapTolerance;
    return result;
}

}  // namespace Domain
