// One stored accessibility node read from JSON text: reading never fails but with DecodingError,
// the line spans it keeps lie within its text, and it is written and read back unchanged.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Snapshot/AccessibilityTreeNode.hpp"

using ruvuzavoreduvoz::AccessibilityTreeNode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<AccessibilityTreeNode> node = Fuzz::decodeRecord<AccessibilityTreeNode>(Fuzz::text(data, size));
    if (!node) return 0;

    if (node->lines) {
        const std::uint64_t scalars = Platform::Text::scalarCount(node->text);
        for (const auto& line : *node->lines)
            Fuzz::check(line.fitsWithin(scalars), "a kept line span lies within the text");
    }
    if (auto again = Fuzz::roundTrip(*node)) Fuzz::check(*again == *node, "a node reads back as it was written");
    return 0;
}
