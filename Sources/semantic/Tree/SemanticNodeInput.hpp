#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The same node as views of texts that the caller holds until `push` returns: the builder copies
// only the texts it has not stored before.
struct SemanticNodeView {
    std::string_view role;
    std::optional<std::string_view> subrole;
    std::optional<std::string_view> text;
    std::optional<std::string_view> title;
    std::optional<std::string_view> value;
    std::optional<std::string_view> description;
    std::optional<std::string_view> identifier;
    std::optional<std::string_view> domIdentifier;
    std::optional<std::string_view> url;
    std::span<const std::string_view> classes;
    std::uint16_t flags = 0;  // bit values of CapturedNodeFlags
    std::optional<NodeBounds> bounds;
};

}  // namespace semantic
