#pragma once

// The plain-text form of one frame's items that the store hands on as the frame's semantic context:
// a header line with the application and frame, then one line per item, indented by its nesting,
// with its kind, title, actor, time, status, visible metadata and body.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "semantic/Records/AppIdentity.hpp"
#include "semantic/Records/SemanticItem.hpp"

namespace semantic {

std::string renderSemanticItemsContext(const AppIdentity& app, std::int64_t frameID,
                                       const std::vector<SemanticItem>& items);

// As above, with the actor of an item replaced by the name `actorNames` holds for its local id.
std::string renderSemanticItemsContextWithActorNames(const AppIdentity& app, std::int64_t frameID,
                                                     const std::vector<SemanticItem>& items,
                                                     const std::map<std::string, std::string>& actorNames);

}  // namespace semantic
