// The store's deep-work attempts: their rows and decoding cache, the rules a saved attempt meets,
// the closing of attempts a previous run left open, and their qualification.

#include "LocalStore/Store/Store.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace LocalStore {

namespace {

using Domain::Assessment;
using Domain::Evaluation;
using Domain::TimeRange;
using Platform::Instant;

bool confident(double confidence) { return std::isfinite(confidence) && confidence >= 0.75 && confidence <= 1; }

// The storage rules of an attempt that need no database, in their order.
bool wellFormed(const Assessment& assessment) {
    if (!assessment.cognition.valid()) return false;
    if (assessment.checks.empty()) return false;
    for (const Assessment::Check& check : assessment.checks) {
        if (check.context.gap || !check.context.taskID || !confident(check.confidence)) return false;
    }
    if (assessment.closure == Assessment::Closure::unrelated) {
        if (!assessment.departure || !assessment.departureConfidence || !confident(*assessment.departureConfidence)) {
            return false;
        }
    }
    return true;
}

const std::string& rowIdentity(const SQLRow& row) {
    const SQLValue* id = row.value("id");
    const std::string* text = id ? id->asText() : nullptr;
    if (!text) throw StoreError::detected(1, "Assessment row has no identity");
    return *text;
}

SQLValue optionalReal(const std::optional<Instant>& instant) {
    return instant ? SQLValue::real(instant->unixSeconds()) : SQLValue::null();
}

}  // namespace

std::optional<Assessment> Store::cachedAssessment(const SQLRow& row) {
    const std::string& id = rowIdentity(row);
    const CachedAssessment* entry = assessmentCache_.value(id);
    if (!entry) return std::nullopt;
    const SQLValue* payload = row.value("payload");
    const Platform::Bytes* bytes = payload ? payload->asBlob() : nullptr;
    const bool equal = bytes ? entry->payload == *bytes : entry->payload.empty();
    if (!equal) return std::nullopt;
    return entry->value;
}

Assessment Store::decodedAssessment(const SQLRow& row) {
    if (std::optional<Assessment> cached = cachedAssessment(row)) return std::move(*cached);
    const std::string& id = rowIdentity(row);
    Platform::Bytes payload = row.data("payload");
    Assessment value = decodedJson<Assessment>(payload);
    const auto cost = static_cast<std::int64_t>(payload.size());
    assessmentCache_.insert(CachedAssessment{.payload = std::move(payload), .value = value}, id, cost);
    return value;
}

std::vector<Assessment> Store::decodedAssessments(const std::vector<SQLRow>& rows) {
    std::vector<std::optional<Assessment>> found(rows.size());
    std::vector<std::size_t> misses;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        found[i] = cachedAssessment(rows[i]);
        if (!found[i]) misses.push_back(i);
    }
    for (const std::size_t i : misses) found[i] = decodedAssessment(rows[i]);
    std::vector<Assessment> result;
    result.reserve(found.size());
    for (std::optional<Assessment>& assessment : found) result.push_back(std::move(*assessment));
    return result;
}

std::vector<Assessment> Store::assessmentsLocked(const TimeRange& range) {
    return decodedAssessments(
        db_->rows("SELECT id,payload FROM assessments WHERE start<? AND (end IS NULL OR end>?) ORDER BY start,id",
                  {SQLValue::real(range.end.unixSeconds()), SQLValue::real(range.start.unixSeconds())}));
}

std::optional<Assessment> Store::assessmentLocked(const std::string& id) {
    const std::vector<SQLRow> rows = db_->rows("SELECT id,payload FROM assessments WHERE id=?", {SQLValue::text(id)});
    if (rows.empty()) return std::nullopt;
    return decodedAssessment(rows.front());
}

std::vector<Assessment> Store::assessments(const TimeRange& range) {
    std::lock_guard lock(mutex_);
    return readTransaction([&] { return assessmentsLocked(range); });
}

std::optional<Assessment> Store::assessment(const std::string& id) {
    std::lock_guard lock(mutex_);
    return assessmentLocked(id);
}

void Store::writeAssessment(const Assessment& assessment) {
    proofs_.invalidate({Invalidation::Assessment{.id = assessment.id}});
    db_->rows("DELETE FROM assessment_results WHERE id=?", {SQLValue::text(assessment.id)});
    const std::string payload = Platform::Json::dump(assessment.toJson());
    db_->rows(
        "INSERT INTO assessments(id,start,end,payload) VALUES(?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
        "end=excluded.end,payload=excluded.payload",
        {SQLValue::text(assessment.id), SQLValue::real(assessment.startedAt.unixSeconds()),
         optionalReal(assessment.closedAt), SQLValue::blob(Platform::Bytes(payload.begin(), payload.end()))});
}

void Store::saveAssessment(const Assessment& assessment) {
    std::lock_guard lock(mutex_);
    if (!wellFormed(assessment)) throw AssessmentError::invalidEvidence();
    std::vector<Domain::FocusInput::Context> contexts;
    contexts.reserve(assessment.checks.size() + 1);
    if (assessment.departure) contexts.push_back(*assessment.departure);
    for (const Assessment::Check& check : assessment.checks) contexts.push_back(check.context);
    if (!proofs_.current(contexts)) throw AssessmentError::invalidEvidence();

    if (std::optional<Assessment> stored = assessmentLocked(assessment.id); stored && *stored == assessment) return;
    analysisTransaction([&] { writeAssessment(assessment); });
}

void Store::closeAssessments(Instant at) {
    std::lock_guard lock(mutex_);
    analysisTransaction([&] {
        for (const SQLRow& row : db_->rows("SELECT id,payload FROM assessments WHERE end IS NULL")) {
            Assessment assessment = decodedAssessment(row);
            assessment.closedAt = std::max(at, assessment.startedAt);
            assessment.closure = Assessment::Closure::gap;
            writeAssessment(assessment);
        }
    });
}

Evaluation Store::evaluation(const Assessment& assessment, Instant through) {
    std::lock_guard lock(mutex_);
    return readTransaction([&] { return proofs_.evaluation(assessment, through); });
}

std::optional<Domain::DeepWork> Store::qualify(const std::string& id, Instant at,
                                               std::optional<Instant> confirmedAt) {
    std::lock_guard lock(mutex_);
    return analysisTransaction([&]() -> std::optional<Domain::DeepWork> {
        std::optional<Assessment> stored = assessmentLocked(id);
        if (!stored || stored->qualifiedAt) return std::nullopt;
        const Evaluation evaluation = proofs_.evaluation(*stored, at);
        if (!evaluation.canQualify()) return std::nullopt;
        stored->qualifiedAt = confirmedAt.value_or(at);
        writeAssessment(*stored);
        std::set<std::string> tasks;
        for (const Assessment::Check& check : stored->checks) {
            if (check.context.taskID) tasks.insert(*check.context.taskID);
        }
        return Domain::DeepWork({.id = stored->id,
                                 .range = TimeRange(stored->startedAt, std::max(evaluation.through(), stored->startedAt)),
                                 .taskIDs = std::vector<std::string>(tasks.begin(), tasks.end()),
                                 .sessionID = stored->id});
    });
}

std::vector<Evaluation> Store::readEvaluations(const TimeRange& range) {
    std::lock_guard lock(mutex_);
    return readTransaction([&] { return proofs_.evaluations(assessmentsLocked(range), range.end, false); });
}

std::vector<Domain::DeepWork> Store::readDeepWork(const TimeRange& range) {
    std::lock_guard lock(mutex_);
    const std::vector<Evaluation> evaluations =
        readTransaction([&] { return proofs_.evaluations(assessmentsLocked(range), range.end, false); });
    std::vector<Domain::DeepWork> pieces;
    for (const Evaluation& evaluation : evaluations) {
        std::vector<Domain::DeepWork> sessions = evaluation.sessions(range);
        pieces.insert(pieces.end(), std::make_move_iterator(sessions.begin()), std::make_move_iterator(sessions.end()));
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Domain::DeepWork& a, const Domain::DeepWork& b) { return a.range.start < b.range.start; });
    return pieces;
}

Platform::Awaitable<std::vector<Domain::DeepWork>> Store::deepWork(TimeRange range) {
    return onExecutor(shared_from_this(), [range](Store& store) { return store.readDeepWork(range); });
}

Platform::Awaitable<std::vector<Evaluation>> Store::evaluations(TimeRange range) {
    return onExecutor(shared_from_this(), [range](Store& store) { return store.readEvaluations(range); });
}

void Store::invalidateAssessments(const std::vector<const Observation*>& latest,
                                  const std::vector<const Observation*>& ordinary) {
    if (latest.empty()) return;
    double low = latest.front()->capturedAt.unixSeconds();
    double high = latest.front()->validThrough.unixSeconds();
    for (const Observation* observation : latest) {
        low = std::min(low, observation->capturedAt.unixSeconds());
        high = std::max(high, observation->validThrough.unixSeconds());
    }
    const std::vector<Assessment> touched = decodedAssessments(
        db_->rows("SELECT id,payload FROM assessments WHERE start<=? AND (end IS NULL OR end>=?)",
                  {SQLValue::real(high), SQLValue::real(low)}));
    for (Assessment assessment : touched) {
        if (assessment.invalidatedAt) continue;
        std::vector<const Domain::FocusInput::Context*> contexts;
        for (const Assessment::Check& check : assessment.checks) contexts.push_back(&check.context);
        if (assessment.departure) contexts.push_back(&*assessment.departure);
        const Observation* revised = nullptr;
        for (const Observation* observation : ordinary) {
            for (const Domain::FocusInput::Context* context : contexts) {
                if (context->frameID == observation->frameID && context->revision != observation->revision) {
                    revised = observation;
                    break;
                }
            }
            if (revised) break;
        }
        if (!revised) continue;
        assessment.invalidatedAt = revised->capturedAt;
        assessment.closedAt = std::max(revised->capturedAt, assessment.startedAt);
        assessment.closure = Assessment::Closure::gap;
        writeAssessment(assessment);
    }
}

}  // namespace LocalStore
