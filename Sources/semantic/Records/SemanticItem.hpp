#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "semantic/Records/IdentityQuality.hpp"
#include "semantic/Records/SemanticKind.hpp"
#include "semantic/Tree/NodeId.hpp"

namespace semantic {

// One thing a parser extracted from a window. Stored by the local store as JSON (snake_case keys).
// A present but empty optional text is a different value from an absent one, and stays so through
// JSON.
struct SemanticItem {
    std::string localID;                       // unique within one parser output
    std::optional<std::string> parentLocalID;  // the containing item's localID
    SemanticKind kind = SemanticKind::document;
    std::string itemKey;                       // identity of the thing across captures
    IdentityQuality identityQuality = IdentityQuality::derived;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<std::string> actor;
    std::optional<std::string> occurredAt;
    std::optional<std::string> timestampPrecision;
    std::optional<std::string> status;
    std::map<std::string, std::string> metadata;
    std::vector<NodeId> sourceNodes;

    bool operator==(const SemanticItem&) const = default;

    nlohmann::json toJson() const;
    static SemanticItem fromJson(const nlohmann::json& value);
};

}  // namespace semantic
