#pragma once

#include <cstdint>

namespace semantic {

// The limits on one parse's output.
struct OutputBudget {
    std::int64_t maxItems = 0;
    std::int64_t maxTextBytes = 0;  // UTF-8 bytes of text over all items together
    std::int64_t maxSourceNodesPerItem = 0;
    std::int64_t maxMetadataEntriesPerItem = 0;

    bool operator==(const OutputBudget&) const = default;
};

}  // namespace semantic
