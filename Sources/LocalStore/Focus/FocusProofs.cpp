// The memo of attempt proofs: limits, clipping, the horizon of a proof and the invalidations.

#include "LocalStore/Focus/FocusProofs.hpp"

#include "LocalStore/Database/SQLite.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

namespace LocalStore {

namespace {

using Domain::Assessment;
using Domain::Evaluation;
using Domain::TimeRange;
using Platform::Instant;

// The memo is bounded by its item limit only.
constexpr std::int64_t unboundedBytes = std::numeric_limits<std::int64_t>::max();

// The frames the checks and the departure of an attempt name.
bool names(const Assessment& assessment, std::int64_t frame) {
    for (const Assessment::Check& check : assessment.checks) {
        if (check.context.frameID == frame) return true;
    }
    return assessment.departure && assessment.departure->frameID == frame;
}

}  // namespace

FocusProofs::FocusProofs(Parameters parameters)
    : db_(parameters.db),
      evidence_(parameters.evidence),
      intervalStorage_(parameters.intervalStorage),
      evaluationCache_(memoLimit, unboundedBytes) {}

Instant FocusProofs::limit(const Assessment& assessment, Instant through) {
    return assessment.closedAt ? std::min(through, *assessment.closedAt) : through;
}

Evaluation FocusProofs::revisionEvaluation(const Assessment& assessment, Instant limit) {
    return Evaluation({.assessment = assessment,
                       .coverage = {},
                       .through = limit,
                       .complete = false,
                       .boundary = Evaluation::Boundary::revision});
}

Evaluation FocusProofs::clipped(const Evaluation& result, Instant limit) {
    const Assessment& assessment = result.assessment();
    if (result.boundary() == Evaluation::Boundary::revision) return revisionEvaluation(assessment, limit);
    const Instant through = std::min(result.through(), limit);
    const TimeRange window(assessment.startedAt, std::max(through, assessment.startedAt));
    std::vector<TimeRange> coverage;
    for (const TimeRange& range : result.coverage()) {
        if (std::optional<TimeRange> cut = range.intersection(window)) coverage.push_back(*cut);
    }
    std::optional<Evaluation::Boundary> boundary;
    if (limit > result.through()) boundary = result.boundary().value_or(Evaluation::Boundary::coverage);
    return Evaluation({.assessment = assessment,
                       .coverage = std::move(coverage),
                       .through = through,
                       .complete = result.through() - limit >= -tolerance,
                       .boundary = boundary});
}

const FocusProofs::EvaluationMemo* FocusProofs::cachedEvaluation(const Assessment& assessment, Instant through) {
    const EvaluationMemo* entry = evaluationCache_.value(assessment.id);
    if (!entry) return nullptr;
    if (!(entry->result.assessment() == assessment) || limit(assessment, through) > entry->horizon) return nullptr;
    return entry;
}

Instant FocusProofs::horizon(const Assessment& assessment, Instant through) {
    if (assessment.closedAt) return *assessment.closedAt;
    const std::vector<SQLRow> rows = db_->rows(
        "SELECT o.valid_through FROM observations o WHERE o.at<=? AND NOT EXISTS(SELECT 1 FROM observation_media m "
        "WHERE m.frame_id=o.id AND m.playback_start IS NOT NULL) ORDER BY o.at DESC,o.id DESC LIMIT 1",
        {SQLValue::real(through.unixSeconds())});
    if (rows.empty()) return through;
    const SQLValue* value = rows.front().value("valid_through");
    if (!value) return through;
    if (const double* real = value->asReal()) return std::max(through, Instant::fromUnix(*real));
    if (const std::int64_t* integer = value->asInteger()) {
        return std::max(through, Instant::fromUnix(static_cast<double>(*integer)));
    }
    return through;
}

Evaluation FocusProofs::evaluation(const Assessment& assessment, Instant through) {
    // A memo entry serves the request whatever a settled result holds; the ending part of one is
    // loaded by `endings`, which primes on its own.
    if (const EvaluationMemo* entry = cachedEvaluation(assessment, through)) {
        return clipped(entry->result, limit(assessment, through));
    }
    prime({assessment});
    return provedEvaluation(assessment, through);
}

Evaluation FocusProofs::provedEvaluation(const Assessment& assessment, Instant through) {
    const Instant limit = FocusProofs::limit(assessment, through);
    if (const EvaluationMemo* entry = cachedEvaluation(assessment, through)) return clipped(entry->result, limit);

    std::vector<Domain::FocusInput::Context> checked;
    checked.reserve(assessment.checks.size() + 1);
    for (const Assessment::Check& check : assessment.checks) checked.push_back(check.context);
    if (assessment.departure) checked.push_back(*assessment.departure);
    if (assessment.invalidatedAt || !current(checked)) {
        Evaluation result = revisionEvaluation(assessment, limit);
        evaluationCache_.insert(EvaluationMemo{.result = result, .horizon = limit}, assessment.id, 0);
        return result;
    }

    const Instant horizon = FocusProofs::horizon(assessment, through);
    Evaluation proof = projectEvaluation(assessment, horizon);
    Evaluation result = clipped(proof, limit);
    evaluationCache_.insert(EvaluationMemo{.result = std::move(proof), .horizon = horizon}, assessment.id, 0);
    return result;
}

std::vector<Evaluation> FocusProofs::evaluations(const std::vector<Assessment>& assessments, Instant through,
                                                 bool fullProofs) {
    std::vector<std::optional<Evaluation>> found(assessments.size());
    std::vector<std::size_t> remembered;
    std::vector<Assessment> missing;
    for (std::size_t i = 0; i < assessments.size(); ++i) {
        if (const EvaluationMemo* entry = cachedEvaluation(assessments[i], through)) {
            found[i] = fullProofs ? entry->result : clipped(entry->result, limit(assessments[i], through));
        } else {
            remembered.push_back(i);
            if (assessments[i].closedAt) missing.push_back(assessments[i]);
        }
    }
    // One read of the settled results for every closed attempt the memo lacks.
    prime(missing);
    for (const std::size_t i : remembered) {
        Evaluation evaluated = provedEvaluation(assessments[i], through);
        if (fullProofs) {
            if (const EvaluationMemo* entry = cachedEvaluation(assessments[i], through)) {
                found[i] = entry->result;
                continue;
            }
        }
        found[i] = std::move(evaluated);
    }
    std::vector<Evaluation> result;
    result.reserve(found.size());
    for (std::optional<Evaluation>& evaluation : found) result.push_back(std::move(*evaluation));
    return result;
}

void FocusProofs::invalidate(const Invalidation& invalidation) noexcept {
    // An entry's span runs from its attempt's start to its horizon, both included.
    const auto dropMeeting = [this](Instant start, Instant end) {
        evaluationCache_.remove([&](const EvaluationMemo& entry) {
            return !(start > entry.horizon) && !(end < entry.result.assessment().startedAt);
        });
    };
    std::visit(
        [&](const auto& change) {
            using Change = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<Change, Invalidation::CapturedRange>) {
                dropMeeting(change.start, change.end);
            } else if constexpr (std::is_same_v<Change, Invalidation::Parsed>) {
                evaluationCache_.remove(
                    [&](const EvaluationMemo& entry) { return names(entry.result.assessment(), change.frame); });
                contextCache_.erase(change.frame);
                forgetEndings(change.at, change.at);
            } else if constexpr (std::is_same_v<Change, Invalidation::Failed>) {
                evaluationCache_.removeAll();
                contextCache_.erase(change.frame);
                endingCache_.clear();
            } else if constexpr (std::is_same_v<Change, Invalidation::ProjectionRevisions>) {
                for (const Observation* observation : change.observations) {
                    const Instant start = observation->playbackStart.value_or(observation->capturedAt);
                    const Instant end =
                        observation->playbackStart ? observation->capturedAt : observation->validThrough;
                    dropMeeting(start, end);
                }
            } else if constexpr (std::is_same_v<Change, Invalidation::RebuiltBeforeFacts>) {
                dropMeeting(Instant::fromUnix(change.low), Instant::fromUnix(change.high));
            } else if constexpr (std::is_same_v<Change, Invalidation::RebuiltAfterFacts>) {
                for (const Observation* observation : change.changed) contextCache_.erase(observation->frameID);
                forgetEndings(change.low, change.high);
            } else if constexpr (std::is_same_v<Change, Invalidation::Context>) {
                const auto cached = contextCache_.find(change.frame);
                if (cached != contextCache_.end() && cached->second.taskID != change.taskID) {
                    contextCache_.erase(cached);
                }
            } else {
                static_assert(std::is_same_v<Change, Invalidation::Assessment>);
                evaluationCache_.remove(
                    [&](const EvaluationMemo& entry) { return entry.result.assessment().id == change.id; });
                settledWithoutEnding_.erase(change.id);
            }
        },
        invalidation.value);
}

void FocusProofs::forgetEndings(double low, double high) {
    std::erase_if(endingCache_, [&](const auto& item) {
        const SettledEnding& ending = item.second;
        return !(ending.decidedAt.unixSeconds() < low || ending.through.unixSeconds() > high);
    });
}

void FocusProofs::rollback() noexcept {
    evaluationCache_.removeAll();
    contextCache_.clear();
    endingCache_.clear();
    settledWithoutEnding_.clear();
}

}  // namespace LocalStore
