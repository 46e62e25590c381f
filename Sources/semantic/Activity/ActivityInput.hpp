#pragma once

#include <optional>
#include <string>
#include <vector>

#include "semantic/Records/AppIdentity.hpp"
#include "semantic/Records/SemanticItem.hpp"

namespace semantic {

// The store's question about one frame's activity.
struct ActivityInput {
    AppIdentity app;
    std::string window;  // the frame's window title
    std::optional<std::string> documentPath;
    std::optional<std::string> url;
    std::vector<SemanticItem> items;
    std::optional<SemanticItem> selected;  // the frame's main object, when the store chose one
};

}  // namespace semantic
