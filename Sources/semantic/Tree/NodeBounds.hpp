#pragma once

#include <nlohmann/json_fwd.hpp>

namespace semantic {

// An element's rectangle as the caller supplies it, in single precision. Distinct from the snapshot
// model's bounds type.
struct NodeBounds {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    bool operator==(const NodeBounds&) const = default;

    // JSON: {"left", "top", "width", "height"}, all four required when read.
    nlohmann::json toJson() const;
    static NodeBounds fromJson(const nlohmann::json& value);
};

}  // namespace semantic
