#pragma once

#include "LocalStore/Frames/ParseStatus.hpp"
#include "LocalStore/Frames/SemanticVersion.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "semantic/Records/AppIdentity.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LocalStore {

// A handled frame with the parser that handled it and its items. Built memberwise in field order.
struct SemanticFrameContext {
    std::int64_t frameID = 0;
    Platform::Instant capturedAt{};
    semantic::AppIdentity app{};
    std::string windowTitle{};
    std::optional<std::string> parserID{};
    // Always `handled` when read from the store.
    ParseStatus status = ParseStatus::handled;
    // Every item of the frame's parse run, in run order.
    std::vector<SemanticVersion> items{};

    // The plain-text rendering of the frame's items.
    std::string semanticContext() const;

    bool operator==(const SemanticFrameContext&) const = default;

    // Keys are the field names; `parserID` is left out when absent, every other key is required.
    nlohmann::json toJson() const;
    static SemanticFrameContext fromJson(const nlohmann::json& json);
};

}  // namespace LocalStore
