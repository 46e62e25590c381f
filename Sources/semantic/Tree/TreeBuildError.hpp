#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.hpp"
#include "semantic/Tree/NodeId.hpp"

namespace semantic {

// Why SemanticTreeBuilder refused a node. The case order is the error code.
class TreeBuildError : public ::Platform::Error {
public:
    enum class Case : std::uint8_t {
        nodeBudgetExceeded,    // payload: maxNodes
        stringBudgetExceeded,  // payload: maxStringBytes
        classBudgetExceeded,   // payload: maxClasses
        tooManyClassesOnNode,  // payload: the node's class count
        invalidParent,         // payload: the parent given
        emptyRole,             // no payload
    };

    static TreeBuildError nodeBudgetExceeded(std::int64_t maxNodes) { return {Case::nodeBudgetExceeded, maxNodes}; }
    static TreeBuildError stringBudgetExceeded(std::int64_t maxBytes) { return {Case::stringBudgetExceeded, maxBytes}; }
    static TreeBuildError classBudgetExceeded(std::int64_t maxClasses) { return {Case::classBudgetExceeded, maxClasses}; }
    static TreeBuildError tooManyClassesOnNode(std::int64_t count) { return {Case::tooManyClassesOnNode, count}; }
    static TreeBuildError invalidParent(NodeId parent) { return {Case::invalidParent, parent.rawValue}; }
    static TreeBuildError emptyRole() { return {Case::emptyRole, 0}; }

    Case errorCase() const { return case_; }
    // The integer payload of the budget cases and of tooManyClassesOnNode; 0 otherwise.
    std::int64_t limit() const { return case_ == Case::invalidParent || case_ == Case::emptyRole ? 0 : value_; }
    // The parent of invalidParent.
    NodeId parent() const { return NodeId(static_cast<std::uint32_t>(case_ == Case::invalidParent ? value_ : 0)); }

    std::string domain() const override { return "semantic.TreeBuildError"; }
    std::int64_t code() const override { return static_cast<std::int64_t>(case_); }
    std::string message() const override;

    bool operator==(const TreeBuildError& other) const { return case_ == other.case_ && value_ == other.value_; }

private:
    TreeBuildError(Case c, std::int64_t value) : case_(c), value_(value) {}

    Case case_;
    std::int64_t value_;
};

}  // namespace semantic
