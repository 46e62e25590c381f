#include "semantic/Parsing/ProjectionError.hpp"

#include <cstdio>

namespace semantic {

namespace {

// A text in double quotes with backslash escapes.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\0': out += "\\0"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buffer[12];
                std::snprintf(buffer, sizeof buffer, "\\u{%02x}", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string projectionErrorNodeText(NodeId node) {
    return "semantic.NodeId(rawValue: " + std::to_string(node.rawValue) + ")";
}

std::string kindText(SemanticKind kind) { return "semantic.SemanticKind." + std::string(caseName(kind)); }

}  // namespace

ProjectionError ProjectionError::itemBudgetExceeded(std::int64_t maxItems) {
    ProjectionError e(Case::itemBudgetExceeded);
    e.limit_ = maxItems;
    return e;
}

ProjectionError ProjectionError::textBudgetExceeded(std::int64_t maxTextBytes) {
    ProjectionError e(Case::textBudgetExceeded);
    e.limit_ = maxTextBytes;
    return e;
}

ProjectionError ProjectionError::emptyItemKey(std::string localID) {
    ProjectionError e(Case::emptyItemKey);
    e.text_ = std::move(localID);
    return e;
}

ProjectionError ProjectionError::duplicateLocalID(std::string localID) {
    ProjectionError e(Case::duplicateLocalID);
    e.text_ = std::move(localID);
    return e;
}

ProjectionError ProjectionError::missingParent(std::string localID, std::string parentID) {
    ProjectionError e(Case::missingParent);
    e.text_ = std::move(localID);
    e.other_ = std::move(parentID);
    return e;
}

ProjectionError ProjectionError::parentCycle(std::string localID) {
    ProjectionError e(Case::parentCycle);
    e.text_ = std::move(localID);
    return e;
}

ProjectionError ProjectionError::sourceNodeBudgetExceeded(std::string localID, std::int64_t maxSourceNodes) {
    ProjectionError e(Case::sourceNodeBudgetExceeded);
    e.text_ = std::move(localID);
    e.limit_ = maxSourceNodes;
    return e;
}

ProjectionError ProjectionError::metadataBudgetExceeded(std::string localID, std::int64_t maxMetadataEntries) {
    ProjectionError e(Case::metadataBudgetExceeded);
    e.text_ = std::move(localID);
    e.limit_ = maxMetadataEntries;
    return e;
}

ProjectionError ProjectionError::invalidSourceNode(std::string localID, NodeId node) {
    ProjectionError e(Case::invalidSourceNode);
    e.text_ = std::move(localID);
    e.node_ = node;
    return e;
}

ProjectionError ProjectionError::unsupportedKind(std::string parserID, SemanticKind kind) {
    ProjectionError e(Case::unsupportedKind);
    e.text_ = std::move(parserID);
    e.kind_ = kind;
    return e;
}

ProjectionError ProjectionError::parser(std::string text) {
    ProjectionError e(Case::parser);
    e.text_ = std::move(text);
    return e;
}

ProjectionError ProjectionError::emptyProjection() { return ProjectionError(Case::emptyProjection); }

ProjectionError ProjectionError::emptyLocalID() { return ProjectionError(Case::emptyLocalID); }

std::string ProjectionError::description() const {
    switch (case_) {
    case Case::itemBudgetExceeded: return "itemBudgetExceeded(" + std::to_string(limit_) + ")";
    case Case::textBudgetExceeded: return "textBudgetExceeded(" + std::to_string(limit_) + ")";
    case Case::emptyItemKey: return "emptyItemKey(" + quoted(text_) + ")";
    case Case::duplicateLocalID: return "duplicateLocalID(" + quoted(text_) + ")";
    case Case::missingParent: return "missingParent(" + quoted(text_) + ", " + quoted(other_) + ")";
    case Case::parentCycle: return "parentCycle(" + quoted(text_) + ")";
    case Case::sourceNodeBudgetExceeded:
        return "sourceNodeBudgetExceeded(" + quoted(text_) + ", " + std::to_string(limit_) + ")";
    case Case::metadataBudgetExceeded:
        return "metadataBudgetExceeded(" + quoted(text_) + ", " + std::to_string(limit_) + ")";
    case Case::invalidSourceNode: return "invalidSourceNode(" + quoted(text_) + ", " + projectionErrorNodeText(node_) + ")";
    case Case::unsupportedKind: return "unsupportedKind(parserID: " + quoted(text_) + ", " + kindText(kind_) + ")";
    case Case::parser: return "parser(" + quoted(text_) + ")";
    case Case::emptyProjection: return "emptyProjection";
    case Case::emptyLocalID: return "emptyLocalID";
    }
    return "ProjectionError";
}

}  // namespace semantic
