#pragma once

#include "LocalStore/Frames/Observation.hpp"
#include "LocalStore/Frames/ParseStatus.hpp"
#include "LocalStore/Frames/SemanticVersion.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LocalStore {

// The slice of a stored frame that names what a task's window shows. Built memberwise in field
// order, or from an observation.
struct FrameObjects {
    std::int64_t frameID = 0;
    Platform::Instant capturedAt{};
    // The application id of the frame's application; absent without one.
    std::optional<std::string> appID{};
    std::optional<std::string> url{};
    std::vector<std::string> gaps{};
    ParseStatus status = ParseStatus::pending;
    // The top-level items of the frame's parse run (those without a parent), in run order, each
    // without source nodes.
    std::vector<SemanticVersion> items{};

    // The objects of `observation`.
    static FrameObjects from(const Observation& observation);

    bool operator==(const FrameObjects&) const = default;
};

}  // namespace LocalStore
