#pragma once

#include "LocalStore/Frames/ParseStatus.hpp"
#include "semantic/Parsing/ParserManifest.hpp"
#include "semantic/Records/ParseContext.hpp"
#include "semantic/Records/SemanticItem.hpp"
#include "semantic/Registry/ParserChainResult.hpp"
#include "semantic/Tree/SemanticTree.hpp"

#include <optional>
#include <string>
#include <vector>

namespace LocalStore {

// What the store keeps of one parser-chain result: the frame's new status, the items of a handled
// outcome, and the failures of the parsers that threw, whatever the outcome.
struct ParseResult {
    // "handled" with the projection's items; "empty"; "notHandled" when no parser failed, else
    // "failed". Only a handled outcome has items.
    ParseStatus status = ParseStatus::notHandled;
    std::vector<semantic::SemanticItem> items{};
    // "<parser id>: <error text>" per failure, joined by "; " in chain order; absent without
    // failures.
    std::optional<std::string> failure{};

    static ParseResult of(const semantic::ParserChainResult& result);

    // The content address of the parse run: 64 lowercase hexadecimal digits of the SHA-256 digest of
    // the input fingerprint (the manifest's, or without one the tree's structural fingerprint in
    // decimal followed by the application's JSON), the JSON list [UTC offset, locale hint, status,
    // failure] and the JSON list of the items. Equal input and output give the same run.
    std::string runID(const semantic::ParseContext& context, const semantic::SemanticTree& tree,
                      const std::optional<semantic::ParserManifest>& manifest) const;

    // The one item that can stand for the frame's activity: the only top-level item that is no
    // message and has no "view" metadata; none when there are several or none.
    std::optional<semantic::SemanticItem> activityCandidate() const;
};

}  // namespace LocalStore
