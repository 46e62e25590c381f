// The store's side of the day analysis and the reads behind the menu-bar verdict.

#include "LocalStore/Store/Store.hpp"

#include <algorithm>
#include <set>

namespace LocalStore {

namespace {

using Domain::Assessment;
using Domain::Evaluation;
using Domain::TimeRange;
using Platform::Instant;

// How far back, in seconds, a closed attempt still counts as the current one.
constexpr double currentReach = 691200;

}  // namespace

Domain::FocusAnalysis::Source Store::readAnalysisSource(const TimeRange& day, Instant at) {
    std::lock_guard lock(mutex_);
    const Performance::IntervalState interval = signposter_.begin("FocusAnalysisSource");
    try {
        Domain::FocusAnalysis::Source source = readTransaction([&] {
            const std::vector<SQLRow> newest = db_->rows("SELECT MAX(seq) AS seq FROM observation_changes");
            const std::int64_t latest = newest.empty() ? 0 : newest.front().integer("seq");
            const std::optional<ObservationCursor> cursor = readActivityCursor();
            if (cursor ? cursor->sequence < latest : latest >= 1) throw Domain::AnalysisNotReady();

            const Instant asOf = std::min(std::max(at, day.start), day.end);
            const TimeRange window(day.start, asOf);
            const FocusAnalysisQueries queries(*db_);
            Domain::FocusAnalysis::Source result;
            result.day = day;
            result.asOf = asOf;
            result.foreground = queries.spans(window, false, true);
            result.playback = queries.spans(window, true, false);
            std::set<std::string> ids;
            for (const auto& span : result.foreground) ids.insert(span.taskID);
            for (const auto& span : result.playback) ids.insert(span.taskID);
            result.tasks = ActivityListingQueries(*db_, registry_).tasks(ids);

            const std::vector<Assessment> attempts = decodedAssessments(db_->rows(
                "SELECT id,payload FROM assessments WHERE start<=? AND (end IS NULL OR end>=?) ORDER BY start,id",
                {SQLValue::real(asOf.unixSeconds()), SQLValue::real(day.start.unixSeconds())}));
            result.proofs = proofs_.evaluations(attempts, asOf, true);
            for (auto& [id, ending] : proofs_.endings(result.proofs, asOf)) {
                result.endings.insert_or_assign(id, std::move(ending));
            }
            result.version = currentVersion();
            return result;
        });
        signposter_.end("FocusAnalysisSource", interval);
        return source;
    } catch (...) {
        signposter_.end("FocusAnalysisSource", interval);
        throw;
    }
}

Platform::Awaitable<Domain::FocusAnalysis::Source> Store::analysisSource(TimeRange day, Instant at) {
    return onExecutor(shared_from_this(), [day, at](Store& store) { return store.readAnalysisSource(day, at); });
}

std::optional<Evaluation> Store::currentEvaluation(const std::optional<std::string>& activeID, Instant at) {
    std::lock_guard lock(mutex_);
    return readTransaction([&]() -> std::optional<Evaluation> {
        const double lower = at.unixSeconds() - currentReach;
        std::vector<SQLRow> rows;
        if (activeID) {
            rows = db_->rows("SELECT id,payload FROM assessments WHERE id=? AND start<? AND (end IS NULL OR end>?)",
                             {SQLValue::text(*activeID), SQLValue::real(at.unixSeconds()), SQLValue::real(lower)});
        }
        if (rows.empty()) {
            rows = db_->rows(
                "SELECT id,payload FROM assessments WHERE start<? AND (end IS NULL OR end>?) ORDER BY start DESC,id "
                "DESC LIMIT 1",
                {SQLValue::real(at.unixSeconds()), SQLValue::real(lower)});
        }
        if (rows.empty()) return std::nullopt;
        return proofs_.evaluation(decodedAssessment(rows.front()), at);
    });
}

Domain::FocusState Store::focusState(Instant at) {
    const std::optional<Evaluation> evaluation = currentEvaluation(std::nullopt, at);
    const bool healthy = evaluation && evaluation->complete() && !evaluation->assessment().closedAt;
    return Domain::FocusState(evaluation, healthy);
}

}  // namespace LocalStore
