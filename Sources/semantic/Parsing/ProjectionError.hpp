#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.hpp"
#include "semantic/Records/SemanticKind.hpp"
#include "semantic/Tree/NodeId.hpp"

namespace semantic {

// Why a parser's output was refused: the first broken rule. Budget cases carry the limit that was
// broken, never the count that broke it. The case order is the error code.
class ProjectionError : public ::Platform::Error {
public:
    enum class Case : std::uint8_t {
        itemBudgetExceeded,        // maxItems
        textBudgetExceeded,        // maxTextBytes
        emptyItemKey,              // localID
        duplicateLocalID,          // the repeated localID
        missingParent,             // localID, the parent id not found
        parentCycle,               // the id met twice
        sourceNodeBudgetExceeded,  // localID, maxSourceNodesPerItem
        metadataBudgetExceeded,    // localID, maxMetadataEntriesPerItem
        invalidSourceNode,         // localID, the node
        unsupportedKind,           // parserID, the kind
        parser,                    // the error's text
        emptyProjection,
        emptyLocalID,
    };

    static ProjectionError itemBudgetExceeded(std::int64_t maxItems);
    static ProjectionError textBudgetExceeded(std::int64_t maxTextBytes);
    static ProjectionError emptyItemKey(std::string localID);
    static ProjectionError duplicateLocalID(std::string localID);
    static ProjectionError missingParent(std::string localID, std::string parentID);
    static ProjectionError parentCycle(std::string localID);
    static ProjectionError sourceNodeBudgetExceeded(std::string localID, std::int64_t maxSourceNodes);
    static ProjectionError metadataBudgetExceeded(std::string localID, std::int64_t maxMetadataEntries);
    static ProjectionError invalidSourceNode(std::string localID, NodeId node);
    static ProjectionError unsupportedKind(std::string parserID, SemanticKind kind);
    static ProjectionError parser(std::string text);
    static ProjectionError emptyProjection();
    static ProjectionError emptyLocalID();

    Case errorCase() const { return case_; }
    // The first text value: a local id, the parser id of unsupportedKind, or the text of parser.
    const std::string& text() const { return text_; }
    // The limit of the budget cases.
    std::int64_t limit() const { return limit_; }
    NodeId node() const { return node_; }
    SemanticKind kind() const { return kind_; }

    // The text form the local store keeps: the case name, followed for cases with values by the
    // values in parentheses, e.g. `missingParent("c", "x")` or
    // `invalidSourceNode("m", semantic.NodeId(rawValue: 7))`.
    std::string description() const;

    std::string domain() const override { return "semantic.ProjectionError"; }
    std::int64_t code() const override { return static_cast<std::int64_t>(case_); }
    std::string message() const override { return description(); }

    bool operator==(const ProjectionError& other) const {
        return case_ == other.case_ && text_ == other.text_ && other_ == other.other_ && limit_ == other.limit_ &&
               node_ == other.node_ && kind_ == other.kind_;
    }

private:
    explicit ProjectionError(Case c) : case_(c) {}

    Case case_;
    std::string text_;
    std::string other_;
    std::int64_t limit_ = 0;
    NodeId node_;
    SemanticKind kind_ = SemanticKind::conversation;
};

}  // namespace semantic
