#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "semantic/Tree/NodeBounds.hpp"

namespace semantic {

// One node handed to SemanticTreeBuilder::push.
struct SemanticNodeInput {
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> text;
    std::optional<std::string> title;
    std::optional<std::string> value;
    std::optional<std::string> description;
    std::optional<std::string> identifier;
    std::optional<std::string> domIdentifier;
    std::optional<std::string> url;
    std::vector<std::string> classes;
    std::uint16_t flags = 0;  // bit values of CapturedNodeFlags
    std::optional<NodeBounds> bounds;
};

}  // namespace semantic
