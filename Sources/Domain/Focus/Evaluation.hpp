#pragma once

#include "Domain/Focus/Assessment.hpp"
#include "Domain/Focus/DeepWork.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Domain {

// The proof of one deep-work attempt against the recorded observations, made up to `through`.
class Evaluation {
public:
    // Why the proof stopped short.
    enum class Boundary {
        coverage,  // the recorded coverage breaks or ends early
        material,  // the proof reached material the attempt does not cover
        revision,  // the proof no longer stands
    };

    enum class Outcome {
        pending,       // still open, may yet qualify
        unqualified,   // cannot become deep work
        qualified,     // confirmed deep work
        unverifiable,  // the proof is incomplete
    };

    // Least coverage, in seconds, that counts as deep work.
    static constexpr double minimumSeconds = 1800;
    // Added to the coverage total before it is compared with `minimumSeconds`.
    static constexpr double secondsTolerance = 0.000001;
    // Longest gap, in seconds, allowed between two coverage ranges.
    static constexpr double longestGap = 15.000001;

    struct Parameters {
        Assessment assessment{};
        // In any order; stored as their union.
        std::vector<TimeRange> coverage{};
        Platform::Instant through{};
        bool complete = false;
        std::optional<Boundary> boundary{};
    };

    explicit Evaluation(Parameters parameters);

    const Assessment& assessment() const { return assessment_; }
    // Ascending, disjoint ranges of positive length with a positive gap between neighbours.
    const std::vector<TimeRange>& coverage() const { return coverage_; }
    Platform::Instant through() const { return through_; }
    bool complete() const { return complete_; }
    const std::optional<Boundary>& boundary() const { return boundary_; }
    const std::string& id() const { return assessment_.id; }

    // The total length of the coverage.
    double seconds() const;
    // Whether the proof confirms the attempt as deep work now.
    bool canQualify() const;
    Outcome outcome() const;
    // Qualified, still open and completely proved.
    bool running() const;
    // The confirmed pieces of deep work within `window`, one per coverage range that overlaps it.
    std::vector<DeepWork> sessions(const TimeRange& window) const;

    // Among the unqualified evaluations, the one that came closest to qualifying.
    static std::optional<Evaluation> closest(const std::vector<Evaluation>& evaluations);

    bool operator==(const Evaluation&) const = default;

private:
    Assessment assessment_;
    std::vector<TimeRange> coverage_;
    Platform::Instant through_;
    bool complete_ = false;
    std::optional<Boundary> boundary_;
};

// An outcome's JSON form is its raw value.
std::string_view rawValue(Evaluation::Outcome outcome);
std::optional<Evaluation::Outcome> evaluationOutcome(std::string_view rawValue);

}  // namespace Domain

template <>
struct Platform::Json::EnumText<Domain::Evaluation::Outcome> {
    static constexpr std::array cases{
        std::pair{Domain::Evaluation::Outcome::pending, std::string_view("pending")},
        std::pair{Domain::Evaluation::Outcome::unqualified, std::string_view("unqualified")},
        std::pair{Domain::Evaluation::Outcome::qualified, std::string_view("qualified")},
        std::pair{Domain::Evaluation::Outcome::unverifiable, std::string_view("unverifiable")},
    };
};
