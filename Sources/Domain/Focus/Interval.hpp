#pragma once

#include "Platform/Foundation/Instant.hpp"

#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>

namespace Domain {

// A stretch of time that may still be open.
struct Interval {
    Platform::Instant startedAt{};
    // Absent while the interval is open.
    std::optional<Platform::Instant> endedAt{};

    bool operator==(const Interval&) const = default;

    // {"startedAt": <instant>, "endedAt": <instant, only when present>}.
    nlohmann::json toJson() const;
    static Interval fromJson(const nlohmann::json& json);
};

}  // namespace Domain
