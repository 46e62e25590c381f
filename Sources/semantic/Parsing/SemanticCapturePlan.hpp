#pragma once

#include <string>
#include <vector>

#include "semantic/Records/AttributeSet.hpp"

namespace semantic {

// What the parsers that would read a window need captured.
struct SemanticCapturePlan {
    std::vector<std::string> parserIDs;  // in registry order
    AttributeSet requiredAttributes;

    bool operator==(const SemanticCapturePlan&) const = default;
};

}  // namespace semantic
