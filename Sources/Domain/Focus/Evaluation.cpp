#include "Domain/Focus/Evaluation.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <algorithm>

namespace Domain {

std::string_view rawValue(Evaluation::Outcome outcome) { return Platform::Json::enumText(outcome); }

std::optional<Evaluation::Outcome> evaluationOutcome(std::string_view rawValue) {
    return Platform::Json::enumFromText<Evaluation::Outcome>(rawValue);
}

Evaluation::Evaluation(Parameters parameters)
    : assessment_(std::move(parameters.assessment)),
      coverage_(TimeRange::union_(parameters.coverage)),
      through_(parameters.through),
      complete_(parameters.complete),
      boundary_(parameters.boundary) {}

double Evaluation::seconds() const {
    double total = 0;
    for (const auto& range : coverage_) total += range.seconds();
    return total;
}

namespace {

bool longEnough(double seconds) {
    return seconds + Evaluation::secondsTolerance >= Evaluation::minimumSeconds;
}

}  // namespace

bool Evaluation::canQualify() const {
    const auto& cognition = assessment_.cognition;
    if (cognition.demand != Cognition::Demand::demanding || !cognition.valid()) return false;
    if (!complete_ || coverage_.empty() || !longEnough(seconds())) return false;
    for (std::size_t index = 1; index < coverage_.size(); ++index) {
        double gap = coverage_[index].start - coverage_[index - 1].end;
        // Written so that a NaN gap fails.
        if (!(gap <= longestGap)) return false;
    }
    return true;
}

Evaluation::Outcome Evaluation::outcome() const {
    if (assessment_.qualifiedAt && !coverage_.empty() && longEnough(seconds())) return Outcome::qualified;
    if (!complete_) return Outcome::unverifiable;
    if (assessment_.cognition.demand == Cognition::Demand::shallow) return Outcome::unqualified;
    if (assessment_.closedAt) return Outcome::unqualified;
    return Outcome::pending;
}

bool Evaluation::running() const {
    return outcome() == Outcome::qualified && !assessment_.closedAt && complete_;
}

std::vector<DeepWork> Evaluation::sessions(const TimeRange& window) const {
    std::vector<DeepWork> result;
    if (outcome() != Outcome::qualified) return result;
    const auto taskIDs = assessment_.tasks();
    for (const auto& range : coverage_) {
        auto start = std::max(window.start, range.start);
        auto end = std::min(window.end, range.end);
        if (!(end > start)) continue;
        DeepWork piece;
        piece.id = assessment_.id + ":" + Platform::numberText(start.unixSeconds());
        piece.sessionID = assessment_.id;
        piece.range = TimeRange(start, end);
        piece.taskIDs = taskIDs;
        result.push_back(std::move(piece));
    }
    return result;
}

std::optional<Evaluation> Evaluation::closest(const std::vector<Evaluation>& evaluations) {
    struct Candidate {
        const Evaluation* evaluation;
        int rank;
        double seconds;
    };
    std::vector<Candidate> candidates;
    for (const auto& evaluation : evaluations) {
        if (evaluation.outcome() != Outcome::unqualified) continue;
        const auto& assessment = evaluation.assessment();
        int rank = assessment.cognition.demand == Cognition::Demand::shallow ? 2
                   : assessment.closure == Assessment::Closure::unrelated  ? 1
                                                                            : 0;
        candidates.push_back({&evaluation, rank, evaluation.seconds()});
    }
    if (candidates.empty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.rank != 2 && a.seconds != b.seconds) return a.seconds > b.seconds;
        return a.evaluation->through() > b.evaluation->through();
    });
    return *candidates.front().evaluation;
}

}  // namespace Domain
