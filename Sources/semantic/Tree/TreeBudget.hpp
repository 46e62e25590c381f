#pragma once

#include <cstdint>

namespace semantic {

// The limits one SemanticTree is built under.
struct TreeBudget {
    std::int64_t maxNodes = 0;
    std::int64_t maxStringBytes = 0;
    std::int64_t maxClasses = 0;

    bool operator==(const TreeBudget&) const = default;
};

}  // namespace semantic
