// How closed attempts ended, and the settled results of old attempts.

#include "LocalStore/Focus/FocusProofs.hpp"

#include "Domain/Focus/FocusEvidence.hpp"
#include "Domain/Focus/FocusGap.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "LocalStore/Focus/Settled.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <set>

namespace LocalStore {

namespace {

using Domain::Assessment;
using Domain::Evaluation;
using Domain::FocusEnding;
using Platform::Instant;

// The first gap of a `gaps` column; none when it is missing, not a blob, undecodable or empty.
std::optional<std::string> firstGap(const SQLValue* gaps) {
    const Platform::Bytes* blob = gaps ? gaps->asBlob() : nullptr;
    if (!blob) return std::nullopt;
    try {
        const auto list = decodedJson<std::vector<std::string>>(*blob);
        if (list.empty()) return std::nullopt;
        return list.front();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Instant focusEndingsInstantOf(const FocusEnding& ending) {
    if (const auto* away = std::get_if<FocusEnding::Away>(&ending.value)) return away->at;
    return std::get<FocusEnding::Switched>(ending.value).context.at;
}

// The raw texts of the boundaries, as settled results store them.
constexpr std::array<std::pair<Evaluation::Boundary, std::string_view>, 3> boundaryTexts{{
    {Evaluation::Boundary::coverage, "coverage"},
    {Evaluation::Boundary::material, "material"},
    {Evaluation::Boundary::revision, "revision"},
}};

std::string boundaryText(Evaluation::Boundary boundary) {
    for (const auto& [value, text] : boundaryTexts) {
        if (value == boundary) return std::string(text);
    }
    return {};
}

// Any text but the three raw values reads as no boundary.
std::optional<Evaluation::Boundary> boundaryOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    for (const auto& [value, raw] : boundaryTexts) {
        if (raw == *text) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FocusProofs::appID(const SQLValue* app) {
    if (!app) return std::nullopt;
    std::string_view text;
    if (const Platform::Bytes* blob = app->asBlob()) {
        text = textOf(*blob);
    } else if (const std::string* string = app->asText()) {
        text = *string;
    } else {
        return std::nullopt;
    }
    try {
        const nlohmann::json json = Platform::Json::parse(text);
        if (!json.is_object()) return std::nullopt;
        const auto found = json.find("app_id");
        if (found == json.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void FocusProofs::prime(const std::vector<Assessment>& assessments) {
    std::vector<const Assessment*> candidates;
    for (const Assessment& assessment : assessments) {
        if (!assessment.closedAt) continue;
        const bool remembered = evaluationCache_.value(assessment.id) != nullptr;
        const bool ended = endingCache_.contains(assessment.id) || settledWithoutEnding_.contains(assessment.id);
        if (!remembered || !ended) candidates.push_back(&assessment);
    }
    if (candidates.empty()) return;

    nlohmann::json ids = nlohmann::json::array();
    for (const Assessment* candidate : candidates) ids.push_back(candidate->id);
    std::unordered_map<std::string, Settled> stored;
    for (const SQLRow& row :
         db_->rows("SELECT id,payload FROM assessment_results WHERE id IN (SELECT value FROM json_each(?))",
                   {SQLValue::text(Platform::Json::dump(ids))})) {
        const std::optional<std::string> id = row.string("id");
        Settled settled = decodedJson<Settled>(row, "payload");
        if (id) stored.insert_or_assign(*id, std::move(settled));
    }

    for (const Assessment* candidate : candidates) {
        const auto found = stored.find(candidate->id);
        if (found == stored.end()) continue;
        const Settled& settled = found->second;
        if (!evaluationCache_.value(candidate->id)) {
            Evaluation result({.assessment = *candidate,
                               .coverage = settled.coverage,
                               .through = settled.through,
                               .complete = settled.complete,
                               .boundary = boundaryOf(settled.boundary)});
            evaluationCache_.insert(EvaluationMemo{.result = std::move(result), .horizon = *candidate->closedAt},
                                    candidate->id, 0);
        }
        if (!endingCache_.contains(candidate->id)) {
            if (settled.ending && settled.decidedAt) {
                endingCache_.insert_or_assign(candidate->id,
                                              SettledEnding{.through = settled.through,
                                                            .closedAt = candidate->closedAt,
                                                            .decidedAt = *settled.decidedAt,
                                                            .ending = Settled::focusEnding(*settled.ending)});
            } else {
                settledWithoutEnding_.insert(candidate->id);
            }
        }
    }
}

std::unordered_map<std::string, FocusEnding> FocusProofs::endings(const std::vector<Evaluation>& evaluations,
                                                                  Instant through) {
    std::vector<Assessment> assessments;
    assessments.reserve(evaluations.size());
    for (const Evaluation& evaluation : evaluations) assessments.push_back(evaluation.assessment());
    prime(assessments);

    std::unordered_map<std::string, FocusEnding> result;
    for (const Evaluation& evaluation : evaluations) {
        const Assessment& attempt = evaluation.assessment();
        if (!attempt.closedAt || attempt.qualifiedAt || attempt.invalidatedAt ||
            attempt.cognition.demand != Domain::Cognition::Demand::demanding ||
            attempt.closure == Assessment::Closure::unrelated || settledWithoutEnding_.contains(attempt.id)) {
            continue;
        }
        if (const auto cached = endingCache_.find(attempt.id);
            cached != endingCache_.end() && cached->second.through == evaluation.through() &&
            cached->second.closedAt == attempt.closedAt) {
            result.insert_or_assign(attempt.id, cached->second.ending);
            continue;
        }
        const Instant windowEnd = std::min(evaluation.through() + endingWindow, through);
        if (!(windowEnd > evaluation.through())) continue;
        std::optional<FocusEnding> ending = decideEnding(evaluation, windowEnd);
        if (!ending) continue;
        result.insert_or_assign(attempt.id, *ending);
        if (endingCache_.size() >= endingCacheLimit) endingCache_.clear();
        endingCache_.insert_or_assign(attempt.id, SettledEnding{.through = evaluation.through(),
                                                                .closedAt = attempt.closedAt,
                                                                .decidedAt = std::max(windowEnd, focusEndingsInstantOf(*ending)),
                                                                .ending = *ending});
    }
    return result;
}

std::optional<FocusEnding> FocusProofs::decideEnding(const Evaluation& evaluation, Instant windowEnd) {
    const Assessment& attempt = evaluation.assessment();
    std::set<std::string> tasks;
    for (const Assessment::Check& check : attempt.checks) {
        if (check.context.taskID) tasks.insert(*check.context.taskID);
    }
    std::optional<std::string> anchorApp;
    if (const std::vector<SQLRow> anchor =
            db_->rows("SELECT app FROM observations WHERE id=?", {SQLValue::integer(attempt.anchor.frameID)});
        !anchor.empty()) {
        anchorApp = appID(anchor.front().value("app"));
    }

    const std::vector<SQLRow> rows = db_->rows(
        "SELECT o.id,o.at,o.gaps,o.status,o.app,json_extract(CAST(f.payload AS TEXT),'$.task.id') AS task_id FROM "
        "observations o LEFT JOIN activity_facts f ON f.frame_id=o.id WHERE o.at>=? AND o.at<=? AND NOT "
        "EXISTS(SELECT 1 FROM observation_media m WHERE m.frame_id=o.id AND m.playback_start IS NOT NULL) ORDER BY "
        "o.at,o.id LIMIT 400",
        {SQLValue::real(evaluation.through().unixSeconds() - 0.001), SQLValue::real(windowEnd.unixSeconds())});

    // The start of the run of bridgeable gaps the walk is in, when `inGap`.
    bool inGap = false;
    Instant gapStart{};
    for (const SQLRow& row : rows) {
        const Instant at = Instant::fromUnix(row.number("at"));
        const std::optional<std::string> app = appID(row.value("app"));
        std::optional<std::string> gap = firstGap(row.value("gaps"));
        if (!gap && Domain::FocusEvidence::prompt(app)) gap = "noEvidence";
        if (gap) {
            if (!Domain::FocusGap::bridgeable(*gap)) return FocusEnding::away(at);
            if (!inGap) {
                inGap = true;
                gapStart = at;
            }
            if (at - gapStart > endingGap) return FocusEnding::away(gapStart);
            continue;
        }
        if (inGap) {
            if (at - gapStart > endingGap) return FocusEnding::away(gapStart);
            inGap = false;
        }
        const std::optional<std::string> task = row.string("task_id");
        const std::optional<std::string> status = row.string("status");
        bool continues = false;
        if (task && status != "pending") {
            continues = tasks.contains(*task);
        } else {
            continues = app == anchorApp;
        }
        if (continues) continue;

        const SQLValue* id = row.value("id");
        const std::vector<SQLRow> frame =
            db_->rows("SELECT o.* FROM observations o WHERE o.id=?",
                      {id && id->asInteger() ? SQLValue::integer(*id->asInteger()) : SQLValue::null()});
        if (frame.empty()) return std::nullopt;
        return FocusEnding::switched(focusContext(frame.front()));
    }
    if (inGap || rows.empty()) {
        const Instant start = inGap ? gapStart : evaluation.through();
        if (windowEnd - start > endingGap) return FocusEnding::away(start);
    }
    return std::nullopt;
}

void FocusProofs::settle(const Assessment& assessment, Instant at) {
    if (!assessment.closedAt) return;
    const Evaluation evaluation = evaluations({assessment}, *assessment.closedAt, true).front();
    const std::unordered_map<std::string, FocusEnding> ended = endings({evaluation}, at);

    Settled settled{.coverage = evaluation.coverage(),
                    .through = evaluation.through(),
                    .complete = evaluation.complete(),
                    .boundary = std::nullopt,
                    .ending = std::nullopt,
                    .decidedAt = std::nullopt};
    if (evaluation.boundary()) settled.boundary = boundaryText(*evaluation.boundary());
    if (const auto found = ended.find(assessment.id); found != ended.end()) {
        settled.ending = Settled::endingOf(found->second);
        settled.decidedAt = focusEndingsInstantOf(found->second);
    }
    if (const auto cached = endingCache_.find(assessment.id); cached != endingCache_.end()) {
        settled.decidedAt = cached->second.decidedAt;
    }
    const std::string payload = Platform::Json::dump(settled.toJson());
    db_->rows("INSERT OR REPLACE INTO assessment_results(id,payload) VALUES(?,?)",
              {SQLValue::text(assessment.id), SQLValue::blob(Platform::Bytes(payload.begin(), payload.end()))});
}

}  // namespace LocalStore
