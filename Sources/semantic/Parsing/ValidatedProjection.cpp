#include "semantic/Parsing/ValidatedProjection.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Foundation/Text.hpp"
#include "semantic/Parsing/ProjectionError.hpp"

namespace semantic {

namespace {

bool blank(std::string_view text) { return ::Platform::Text::trim(text).empty(); }

std::int64_t length(const std::optional<std::string>& text) {
    return text ? static_cast<std::int64_t>(text->size()) : 0;
}

}  // namespace

std::int64_t ValidatedProjection::textBytes(const SemanticItem& item) {
    std::int64_t total = static_cast<std::int64_t>(item.localID.size() + item.itemKey.size());
    total += length(item.parentLocalID) + length(item.title) + length(item.body) + length(item.actor) +
             length(item.occurredAt) + length(item.timestampPrecision) + length(item.status);
    for (const auto& [key, value] : item.metadata) total += static_cast<std::int64_t>(key.size() + value.size());
    return total;
}

ValidatedProjection::ValidatedProjection(std::vector<SemanticItem> items, const SemanticTree& tree,
                                         const OutputBudget& budget) {
    if (items.empty()) throw ProjectionError::emptyProjection();
    if (static_cast<std::int64_t>(items.size()) > budget.maxItems) {
        throw ProjectionError::itemBudgetExceeded(budget.maxItems);
    }

    const auto nodeCount = static_cast<std::uint64_t>(tree.count());
    std::unordered_set<std::string_view> seen;
    std::int64_t total = 0;
    for (const SemanticItem& item : items) {
        if (blank(item.localID)) throw ProjectionError::emptyLocalID();
        if (blank(item.itemKey)) throw ProjectionError::emptyItemKey(item.localID);
        if (!seen.insert(item.localID).second) throw ProjectionError::duplicateLocalID(item.localID);
        if (static_cast<std::int64_t>(item.sourceNodes.size()) > budget.maxSourceNodesPerItem) {
            throw ProjectionError::sourceNodeBudgetExceeded(item.localID, budget.maxSourceNodesPerItem);
        }
        if (static_cast<std::int64_t>(item.metadata.size()) > budget.maxMetadataEntriesPerItem) {
            throw ProjectionError::metadataBudgetExceeded(item.localID, budget.maxMetadataEntriesPerItem);
        }
        for (NodeId node : item.sourceNodes) {
            if (node.rawValue >= nodeCount) throw ProjectionError::invalidSourceNode(item.localID, node);
        }
        total += textBytes(item);
        if (total > budget.maxTextBytes) throw ProjectionError::textBudgetExceeded(budget.maxTextBytes);
    }

    std::unordered_map<std::string_view, const SemanticItem*> byID;
    byID.reserve(items.size());
    for (const SemanticItem& item : items) byID.emplace(item.localID, &item);
    for (const SemanticItem& item : items) {
        std::unordered_set<std::string_view> visited{item.localID};
        const std::optional<std::string>* parent = &item.parentLocalID;
        while (parent->has_value()) {
            const std::string& id = **parent;
            auto found = byID.find(id);
            if (found == byID.end()) throw ProjectionError::missingParent(item.localID, id);
            if (!visited.insert(id).second) throw ProjectionError::parentCycle(id);
            parent = &found->second->parentLocalID;
        }
    }

    items_ = std::move(items);
    textBytes_ = total;
}

}  // namespace semantic
