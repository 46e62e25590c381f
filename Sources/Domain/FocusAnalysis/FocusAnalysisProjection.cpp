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
// The search gallops from `from` before it halves: the index sought is mostly a step or two on,
// and its cost then grows with that distance rather than with the list.
std::size_t firstEndingAfter(const std::vector<TimeRange>& ranges, std::size_t from, Instant instant) {
    std::size_t low = from, high = from;
    for (std::size_t step = 1; high < ranges.size() && !(ranges[high].end > instant); step *= 2) {
        low = high + 1;
        high = low + step;
    }
    high = std::min(high, ranges.size());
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

// The pieces both lists have in common, in order, each given to `piece` as its start and end. One
// forward sweep; runs of ranges lying wholly before the other list's current range are skipped by
// binary search, so a short list against a long one costs little.
template <typename OnPiece>
void sweepCommonPieces(const std::vector<TimeRange>& first, const std::vector<TimeRange>& second, OnPiece&& piece) {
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
        if (end > start) piece(start, end);
        if (a.end < b.end) {
            ++i;
        } else {
            ++j;
        }
    }
}

}  // namespace

std::vector<TimeRange> FocusAnalysis::intersect(const std::vector<TimeRange>& first,
                                                const std::vector<TimeRange>& second) {
    std::vector<TimeRange> pieces;
    sweepCommonPieces(first, second, [&](Instant start, Instant end) { pieces.emplace_back(start, end); });
    return TimeRange::union_(pieces);
}

double FocusAnalysisSteps::overlapSeconds(const std::vector<TimeRange>& first, const std::vector<TimeRange>& second) {
    // With gaps between neighbours in both lists, pieces in common never touch: TimeRange::union_
    // would keep them as they are, and their lengths are summed in the same order.
    double total = 0;
    sweepCommonPieces(first, second, [&](Instant start, Instant end) { total += end - start; });
    return total;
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

    // Each proof as it stood at the analysis instant.
    std::vector<Pair> pairs;
    pairs.reserve(source.proofs.size());
    for (const auto& proof : source.proofs) pairs.push_back({&proof, clip(proof, asOf)});

    // The deep-work sessions' time, which counts as deep work only while something was in the
    // foreground: the spans' pass takes each task's share of it.
    std::vector<TimeRange> sessions;
    {
        std::vector<TimeRange> pieces;
        for (const auto& pair : pairs) {
            for (const auto& piece : pair.clipped.sessions(window)) pieces.push_back(piece.range);
        }
        sessions = TimeRange::union_(pieces);
    }

    // The time lines and each task's sums, taken in one pass over each kind of span.
    SpanTotals foreground(source.foreground, window, asOf, sessions, true);
    SpanTotals playback(source.playback, window, asOf, {}, false);
    result.timeline.foreground = foreground.takeTimeline();
    result.timeline.playback = playback.takeTimeline();
    result.timeline.deepWork = intersect(sessions, result.timeline.foreground);
    result.allocation = allocate(source.tasks, foreground, playback);
    result.visits = foreground.takeVisits();

    auto story = attempts(pairs, source.endings, source.day, asOf, result.timeline.foreground, healthy);
    result.attempts = std::move(story.attempts);
    result.reasons = std::move(story.reasons);

    if (healthy) {
        result.timeline.ongoing = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& pair) {
            return pair.clipped.running() && pair.proof->through() > asOf;
        });
        result.nextChange =
            nextChange(source, foreground.earliestEndAfter(), playback.earliestEndAfter(), asOf);
    }

    double allocated = 0;
    for (const auto& row : result.allocation) allocated += row.foregroundSeconds;
    result.overlappingTasks = allocated > seconds(result.timeline.foreground) + overlapTolerance;
    return result;
}

}  // namespace Domain
