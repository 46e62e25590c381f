#pragma once

#include "Domain/Focus/FocusEnding.hpp"
#include "Domain/Focus/FocusInput.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Foundation/Instant.hpp"

#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace LocalStore {

// The final evaluation of a closed attempt and how it ended, kept in `assessment_results` once its
// frames may be deleted.
struct Settled {
    struct Away {
        Platform::Instant at;
        bool operator==(const Away&) const = default;
    };
    struct Switched {
        Domain::FocusInput::Context context;
        bool operator==(const Switched&) const = default;
    };
    using Ending = std::variant<Away, Switched>;

    std::vector<Domain::TimeRange> coverage{};
    Platform::Instant through{};
    bool complete = false;
    // "coverage", "material" or "revision"; absent when the proof did not stop.
    std::optional<std::string> boundary{};
    std::optional<Ending> ending{};
    std::optional<Platform::Instant> decidedAt{};

    bool operator==(const Settled&) const = default;

    static Ending endingOf(const Domain::FocusEnding& ending);
    static Domain::FocusEnding focusEnding(const Ending& ending);

    // {"boundary"?, "complete", "coverage", "decidedAt"?, "ending"?, "through"}; the ending is
    // {"away":{"at":…}} or {"switched":{"_0":context}}. Reading requires "coverage", "through" and
    // "complete", ignores unknown members and refuses an ending object without exactly one member.
    nlohmann::json toJson() const;
    static Settled fromJson(const nlohmann::json& json);
};

}  // namespace LocalStore
