#pragma once

#include "Domain/Activity.hpp"
#include "Domain/Focus/Evaluation.hpp"
#include "Domain/Focus/FocusEnding.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Domain {

// One day of the user's attention: where the foreground time went, how much of it was deep work,
// how long each stay with a task lasted, and how each deep-work attempt stands.
//
// A namespace of records and pure operations; `project` turns a day's `Source` into its `Result`.
struct FocusAnalysis {
    FocusAnalysis() = delete;

    // Identifies the stored data an analysis was read from.
    struct Version {
        Platform::Uuid store{};
        std::int64_t revision = 0;

        bool operator==(const Version&) const = default;
    };

    // The current version and the later ones a reader announces (see FocusAnalysisReading.hpp).
    struct Updates;

    // The inputs of one day's analysis.
    struct Source {
        // Attempt endings keyed by assessment id.
        using Endings = std::map<std::string, FocusEnding, Platform::Text::CanonicalLess>;

        TimeRange day{};
        // The analysis instant when the projection is given none.
        Platform::Instant asOf{};
        Version version{};
        // May begin before the day.
        std::vector<Activity::Span> foreground{};
        std::vector<Activity::Span> playback{};
        // In the order the allocation considers them.
        std::vector<Activity::Task> tasks{};
        // One evaluation per attempt.
        std::vector<Evaluation> proofs{};
        Endings endings{};

        // A rough size in memory, for byte budgets. Saturates rather than overflowing.
        std::uint64_t estimatedBytes() const;

        bool operator==(const Source& other) const;
    };

    struct Timeline {
        // Each list ascending, disjoint, of positive lengths, with gaps between neighbours.
        std::vector<TimeRange> foreground{};
        // Inside `foreground`.
        std::vector<TimeRange> deepWork{};
        std::vector<TimeRange> playback{};
        // A confirmed deep-work attempt is running at the analysis instant.
        bool ongoing = false;

        double foregroundSeconds() const;
        double deepWorkSeconds() const;
        double playbackSeconds() const;

        bool operator==(const Timeline&) const = default;

        // {"foreground", "deepWork", "playback", "ongoing"}, all required.
        nlohmann::json toJson() const;
        static Timeline fromJson(const nlohmann::json& json);
    };

    // One task's time during the analysed part of the day.
    struct Allocation {
        Activity::Task task{};
        double foregroundSeconds = 0;
        double deepWorkSeconds = 0;
        double playbackSeconds = 0;

        const std::string& id() const { return task.id; }

        bool operator==(const Allocation&) const = default;
    };

    // Foreground visits counted by length: up to 900 s, up to 1800 s, up to 3600 s, longer.
    struct Visits {
        std::vector<std::int64_t> bins{};

        // The sum of the bins (saturating).
        std::int64_t total() const;

        bool operator==(const Visits&) const = default;

        // {"bins"}, required; any number of entries.
        nlohmann::json toJson() const;
        static Visits fromJson(const nlohmann::json& json);
    };

    // Why an attempt did not enter deep work; the value is the index of its counter in
    // `Reasons::causes`.
    enum class Cause : std::int64_t {
        short_ = 0,
        interruption = 1,
        shallow = 2,
        away = 3,
    };
    static constexpr std::array<Cause, 4> allCauses{Cause::short_, Cause::interruption, Cause::shallow,
                                                    Cause::away};
    // The cause with this raw value, if any.
    static std::optional<Cause> cause(std::int64_t rawValue);

    struct Reasons {
        std::int64_t deepWork = 0;
        std::int64_t pending = 0;
        std::int64_t judging = 0;
        // Interrupted, short, shallow and away attempts together.
        std::int64_t unentered = 0;
        std::int64_t unconfirmed = 0;
        // The unentered attempts by cause, indexed by Cause.
        std::vector<std::int64_t> causes{};
        // Foreground seconds covered by the proofs of attempts that were not invalidated.
        double confirmedSeconds = 0;
        // The rest of the foreground seconds; never negative.
        double unconfirmedSeconds = 0;

        // All five counters together (saturating).
        std::int64_t total() const;
        // The counter at `index`, or 0 when there is none.
        std::int64_t count(std::int64_t index) const;

        bool operator==(const Reasons&) const = default;

        // Every key written; on reading all are required except "judging" (absent or null reads as 0).
        nlohmann::json toJson() const;
        static Reasons fromJson(const nlohmann::json& json);
    };

    // One deep-work attempt of the day, as it stands at the analysis instant.
    struct Attempt {
        enum class Outcome {
            deepWork,     // qualified as deep work
            pending,      // open, with a complete proof so far
            judging,      // open, its proof still being judged
            interrupted,  // the user switched to unrelated material
            short_,       // closed with too little proof
            shallow,      // the material was judged shallow
            away,         // the user left
            unconfirmed,  // none of these can be confirmed
        };

        // Where the user went.
        struct Departure {
            std::string app{};
            std::string title{};
            std::optional<std::string> taskID{};
            Platform::Instant at{};

            // Texts by canonical equivalence.
            bool operator==(const Departure& other) const;
        };

        std::string id{};
        Platform::Instant startedAt{};
        std::string app{};
        std::string title{};
        std::optional<std::string> taskID{};
        // Proved seconds up to the analysis instant.
        double seconds = 0;
        Outcome outcome = Outcome::unconfirmed;
        bool running = false;
        // Only for interrupted attempts.
        std::optional<Departure> departure{};

        // Texts by canonical equivalence.
        bool operator==(const Attempt& other) const;
    };

    struct Result {
        TimeRange day{};
        // Always within `day`.
        Platform::Instant asOf{};
        Version version{};
        Timeline timeline{};
        // Largest foreground time first.
        std::vector<Allocation> allocation{};
        Visits visits{};
        Reasons reasons{};
        // Earliest start first.
        std::vector<Attempt> attempts{};
        // The per-task foreground sums exceed the day's foreground time.
        bool overlappingTasks = false;
        // When the result is due to change if nothing else happens.
        std::optional<Platform::Instant> nextChange{};

        // This result for display while capture is not healthy: nothing ongoing, no attempt running,
        // no next change; everything else unchanged.
        Result suspended() const;

        bool operator==(const Result&) const = default;
    };

    // The day's analysis as of `at` (the source's `asOf` when absent). `healthy` tells whether
    // capture is running normally; while it is not, no attempt is pending, judging or running,
    // nothing is ongoing and there is no next change.
    static Result project(const Source& source, std::optional<Platform::Instant> at, bool healthy);

    // The evaluation as it stood at `at`.
    static Evaluation clip(const Evaluation& evaluation, Platform::Instant at);

    // The time in both lists; both must be ascending, disjoint and of positive lengths, as
    // TimeRange::union_ gives them, and so is the result.
    static std::vector<TimeRange> intersect(const std::vector<TimeRange>& first, const std::vector<TimeRange>& second);

    // The sum of the ranges' lengths, in list order.
    static double seconds(const std::vector<TimeRange>& ranges);
};

// Raised by a FocusAnalysisReading while the data of a day's source is not yet complete; try again
// later.
class AnalysisNotReady : public Platform::Error {
public:
    std::string domain() const override { return "Domain.AnalysisNotReady"; }
    std::int64_t code() const override { return 1; }
};

}  // namespace Domain

template <>
struct std::hash<Domain::FocusAnalysis::Version> {
    std::size_t operator()(const Domain::FocusAnalysis::Version& version) const noexcept;
};
