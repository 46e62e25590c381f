#pragma once

#include "Platform/Foundation/JsonFwd.hpp"
#include "semantic/Records/SemanticItem.hpp"

#include <string>

namespace LocalStore {

// One stored item of a frame's parse run: the item version's id and the item, with the local id and
// parent that the run recorded for it.
struct SemanticVersion {
    std::string versionID{};
    semantic::SemanticItem item{};

    bool operator==(const SemanticVersion&) const = default;

    // Keys "versionID" and "item" (the item's own snake_case form), both required.
    nlohmann::json toJson() const;
    static SemanticVersion fromJson(const nlohmann::json& json);
};

}  // namespace LocalStore
