#pragma once

#include "LocalStore/Frames/SemanticFrameContext.hpp"
#include "Platform/Concurrency/Awaitable.hpp"

#include <cstdint>
#include <optional>

namespace LocalStore {

// Reads the semantic context of one handled frame.
class SemanticReading {
public:
    virtual ~SemanticReading() = default;
    // None when the frame is missing or not handled.
    virtual Platform::Awaitable<std::optional<SemanticFrameContext>> getFrameSemanticContext(std::int64_t frameID) = 0;
};

}  // namespace LocalStore
