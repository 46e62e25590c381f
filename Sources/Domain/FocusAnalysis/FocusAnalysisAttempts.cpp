#include "Domain/FocusAnalysis/FocusAnalysisSteps.hpp"

#include <algorithm>

namespace Domain::FocusAnalysisSteps {

namespace {

using Outcome = FocusAnalysis::Attempt::Outcome;
using Cause = FocusAnalysis::Cause;
using Platform::Instant;

// Attempts with less proof than this that closed without a reason count as short.
constexpr double shortSeconds = 1800;

// Whether the attempt belongs to the day: started by the analysis instant, and still open or
// closed within the day by the analysis instant.
bool selected(const Assessment& attempt, const TimeRange& day, Instant asOf) {
    if (attempt.startedAt > asOf) return false;
    if (!attempt.closedAt) return true;
    Instant closedAt = *attempt.closedAt;
    return closedAt >= day.start && closedAt < day.end && !(closedAt > asOf);
}

struct Verdict {
    Outcome outcome;
    std::optional<FocusInput::Context> departure;
};

// The first rule that holds decides.
Verdict decide(const Evaluation& clipped, const FocusEnding* ending, bool healthy) {
    const Assessment& attempt = clipped.assessment();
    if (clipped.outcome() == Evaluation::Outcome::qualified && !attempt.invalidatedAt) return {Outcome::deepWork, {}};
    if (attempt.invalidatedAt) return {Outcome::unconfirmed, {}};
    if (!attempt.cognition.valid()) return {Outcome::unconfirmed, {}};
    if (attempt.cognition.demand == Cognition::Demand::shallow) return {Outcome::shallow, {}};
    if (attempt.closure == Assessment::Closure::unrelated && attempt.departure && attempt.departureConfidence &&
        confidentJudgement(*attempt.departureConfidence))
        return {Outcome::interrupted, attempt.departure};
    if (!attempt.closedAt && healthy && clipped.complete()) return {Outcome::pending, {}};
    if (!attempt.closedAt && healthy && clipped.boundary() != Evaluation::Boundary::revision)
        return {Outcome::judging, {}};
    if (ending) {
        if (std::holds_alternative<FocusEnding::Away>(ending->value)) return {Outcome::away, {}};
        return {Outcome::interrupted, std::get<FocusEnding::Switched>(ending->value).context};
    }
    if (attempt.closedAt && !attempt.closure && clipped.complete() && clipped.seconds() < shortSeconds)
        return {Outcome::short_, {}};
    return {Outcome::unconfirmed, {}};
}

void count(FocusAnalysis::Reasons& reasons, Outcome outcome) {
    auto unentered = [&](Cause cause) {
        ++reasons.unentered;
        ++reasons.causes[static_cast<std::size_t>(cause)];
    };
    switch (outcome) {
        case Outcome::deepWork: ++reasons.deepWork; break;
        case Outcome::pending: ++reasons.pending; break;
        case Outcome::judging: ++reasons.judging; break;
        case Outcome::interrupted: unentered(Cause::interruption); break;
        case Outcome::short_: unentered(Cause::short_); break;
        case Outcome::shallow: unentered(Cause::shallow); break;
        case Outcome::away: unentered(Cause::away); break;
        case Outcome::unconfirmed: ++reasons.unconfirmed; break;
    }
}

}  // namespace

AttemptsAndReasons attempts(const std::vector<Pair>& pairs, const FocusAnalysis::Source::Endings& endings,
                            const TimeRange& day, Instant asOf, const std::vector<TimeRange>& foreground,
                            bool healthy) {
    AttemptsAndReasons result;
    auto& reasons = result.reasons;
    reasons.causes.assign(FocusAnalysis::allCauses.size(), 0);

    result.attempts.reserve(pairs.size());
    std::vector<TimeRange> proved;
    for (const auto& [proof, clipped] : pairs) {
        const Assessment& attempt = clipped.assessment();
        if (!attempt.invalidatedAt) proved.insert(proved.end(), clipped.coverage().begin(), clipped.coverage().end());
        if (!selected(attempt, day, asOf)) continue;

        auto found = endings.find(attempt.id);
        Verdict verdict = decide(clipped, found == endings.end() ? nullptr : &found->second, healthy);
        count(reasons, verdict.outcome);

        FocusAnalysis::Attempt row{
            .id = attempt.id,
            .startedAt = attempt.startedAt,
            .app = attempt.anchor.app,
            .title = attempt.anchor.title,
            .taskID = attempt.anchor.taskID,
            .seconds = clipped.seconds(),
            .outcome = verdict.outcome,
            .running = verdict.outcome == Outcome::pending ||
                       (healthy && clipped.running() && proof->through() > asOf),
        };
        if (verdict.departure) {
            row.departure = FocusAnalysis::Attempt::Departure{
                .app = verdict.departure->app,
                .title = verdict.departure->title,
                .taskID = verdict.departure->taskID,
                .at = verdict.departure->at,
            };
        }
        result.attempts.push_back(std::move(row));
    }

    const auto earlier = [](const FocusAnalysis::Attempt& a, const FocusAnalysis::Attempt& b) {
        if (a.startedAt != b.startedAt) return a.startedAt < b.startedAt;
        return Platform::Text::canonicalCompare(a.id, b.id) < 0;
    };
    // Proofs mostly come in order of their starts: a check in one pass spares the attempts the sort,
    // which would move each of them and leave them as they are.
    if (!std::is_sorted(result.attempts.begin(), result.attempts.end(), earlier))
        std::stable_sort(result.attempts.begin(), result.attempts.end(), earlier);

    double foregroundSeconds = FocusAnalysis::seconds(foreground);
    reasons.confirmedSeconds = overlapSeconds(foreground, TimeRange::union_(proved));
    reasons.unconfirmedSeconds = std::max(0.0, foregroundSeconds - reasons.confirmedSeconds);
    return result;
}

}  // namespace Domain::FocusAnalysisSteps
