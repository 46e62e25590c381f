#pragma once

#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "LocalStore/Store/Store.hpp"
#include "semantic/FakeParser.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LocalStore::Testing {

// The editor's application as its snapshots record it.
inline semantic::AppIdentity editorApp() {
    return semantic::AppIdentity{.platform = semantic::Platform::linux,
                                 .appID = "org.example.editor",
                                 .executable = "editor",
                                 .displayName = "Editor",
                                 .version = "3.1",
                                 .browserURL = std::nullopt};
}

// The editor's parser, as the runs it stores name it.
inline semantic::ParserManifest editorManifest() { return semantic::testing::manifestFor("editor", {"org.example.editor"}); }

// window(0) > pane(1, identifier "pane") > line(2, identifier "send"); `paneFlags` on the pane.
inline semantic::SemanticTree editorTree(std::uint16_t paneFlags = 0) {
    semantic::SemanticTreeBuilder builder({.maxNodes = 100, .maxStringBytes = 10000, .maxClasses = 10});
    semantic::SemanticNodeInput window;
    window.role = "AXWindow";
    window.title = "Report";
    const semantic::NodeId root = builder.push(std::nullopt, window);
    semantic::SemanticNodeInput pane;
    pane.role = "AXGroup";
    pane.identifier = "pane";
    pane.flags = paneFlags;
    const semantic::NodeId group = builder.push(root, pane);
    semantic::SemanticNodeInput line;
    line.role = "AXStaticText";
    line.identifier = "send";
    line.text = "Hello";
    builder.push(group, line);
    return builder.finish();
}

// A document "d" read from the pane, with a child "k" read from the line.
inline std::vector<semantic::SemanticItem> editorItems(std::string title = "Report") {
    semantic::SemanticItem document = semantic::testing::item("d", semantic::SemanticKind::document);
    document.title = std::move(title);
    document.sourceNodes = {semantic::NodeId(1)};
    semantic::SemanticItem child = semantic::testing::item("k", semantic::SemanticKind::document);
    child.parentLocalID = "d";
    child.body = "Hello";
    child.sourceNodes = {semantic::NodeId(2)};
    return {document, child};
}

inline semantic::ValidatedParseOutcome handledOutcome(const semantic::SemanticTree& tree,
                                                      std::vector<semantic::SemanticItem> items) {
    return semantic::ValidatedParseOutcome::handled(semantic::ValidatedProjection(
        std::move(items), tree,
        {.maxItems = 100, .maxTextBytes = 100000, .maxSourceNodesPerItem = 10, .maxMetadataEntriesPerItem = 10}));
}

inline semantic::ParseContext editorContext(std::int64_t frameID = 0) {
    return semantic::ParseContext{.frameID = frameID,
                                  .capturedAtUnixMS = 0,
                                  .utcOffsetMinutes = 60,
                                  .localeHint = "en_GB",
                                  .app = editorApp(),
                                  .inputContentHash = 0};
}

// A parse of the editor's tree that the editor's parser handled with `items`.
inline Store::CaptureParse::Parsed handledParse(std::vector<semantic::SemanticItem> items = editorItems(),
                                                std::uint16_t paneFlags = 0,
                                                std::optional<semantic::ParserManifest> manifest = editorManifest()) {
    semantic::SemanticTree tree = editorTree(paneFlags);
    semantic::ParserChainResult result{.selectedParserID = "editor",
                                       .outcome = handledOutcome(tree, std::move(items)),
                                       .attempts = 1,
                                       .failures = {}};
    return Store::CaptureParse::Parsed{
        .context = editorContext(), .tree = std::move(tree), .result = std::move(result), .manifest = std::move(manifest)};
}

// A parse with `outcome` and `failures` over the editor's tree.
inline Store::CaptureParse::Parsed parseWith(semantic::ValidatedParseOutcome outcome,
                                             std::vector<semantic::ParserFailure> failures = {}) {
    return Store::CaptureParse::Parsed{.context = editorContext(),
                                       .tree = editorTree(),
                                       .result = semantic::ParserChainResult{.selectedParserID = std::nullopt,
                                                                             .outcome = std::move(outcome),
                                                                             .attempts = 1,
                                                                             .failures = std::move(failures)},
                                       .manifest = editorManifest()};
}

// A click on the element whose automation id is `automationID`, in the editor's window.
inline ruvuzavoreduvoz::UiEvent clickOn(std::string automationID, double seconds = 1) {
    ruvuzavoreduvoz::UiEvent event = editorEvent(seconds);
    event.element = ruvuzavoreduvoz::ElementContext({.role = "AXButton",
                                                     .name = std::nullopt,
                                                     .value = std::nullopt,
                                                     .description = std::nullopt,
                                                     .automationID = std::move(automationID),
                                                     .bounds = std::nullopt,
                                                     .ancestors = std::nullopt});
    return event;
}

inline bool resolveWith(Store& store, std::int64_t frameID, const Store::CaptureParse::Parsed& parse) {
    return store.resolve(frameID, parse.context, parse.tree, parse.result, parse.manifest);
}

}  // namespace LocalStore::Testing
