#include "LocalStore/Frames/ParseResult.hpp"
#include "semantic/FakeParser.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

#include <gtest/gtest.h>

namespace LocalStore {
namespace {

using semantic::ParserChainResult;
using semantic::ParserFailure;
using semantic::ProjectionError;
using semantic::ValidatedParseOutcome;

semantic::SemanticTree smallTree() {
    semantic::SemanticTreeBuilder builder({.maxNodes = 10, .maxStringBytes = 1000, .maxClasses = 4});
    semantic::SemanticNodeInput window;
    window.role = "AXWindow";
    window.title = "Report";
    const semantic::NodeId root = builder.push(std::nullopt, window);
    semantic::SemanticNodeInput text;
    text.role = "AXStaticText";
    text.text = "Hello";
    builder.push(root, text);
    return builder.finish();
}

std::vector<semantic::SemanticItem> fixedItems() {
    semantic::SemanticItem conversation = semantic::testing::item("c", semantic::SemanticKind::conversation);
    conversation.title = "Weekly";
    conversation.sourceNodes = {semantic::NodeId(0)};
    semantic::SemanticItem message = semantic::testing::item("m");
    message.parentLocalID = "c";
    message.body = "Hello";
    message.sourceNodes = {semantic::NodeId(1)};
    return {conversation, message};
}

ValidatedParseOutcome handled(const semantic::SemanticTree& tree, std::vector<semantic::SemanticItem> items) {
    return ValidatedParseOutcome::handled(semantic::ValidatedProjection(
        std::move(items), tree,
        {.maxItems = 100, .maxTextBytes = 10000, .maxSourceNodesPerItem = 10, .maxMetadataEntriesPerItem = 10}));
}

semantic::ParseContext fixedContext() {
    return semantic::ParseContext{.frameID = 9,
                                  .capturedAtUnixMS = 1700000000000,
                                  .utcOffsetMinutes = 60,
                                  .localeHint = "en_GB",
                                  .app = semantic::AppIdentity{.platform = semantic::Platform::linux,
                                                               .appID = "com.example.app",
                                                               .executable = "app",
                                                               .displayName = "App",
                                                               .version = "1.0",
                                                               .browserURL = std::nullopt},
                                  .inputContentHash = 0};
}

TEST(ParseResult, MapsTheOutcomeToAStatusAndKeepsEveryFailure) {
    const semantic::SemanticTree tree = smallTree();
    const std::vector<ParserFailure> twoFailures{{"p1", ProjectionError::parser("boom")},
                                                 {"p2", ProjectionError::emptyItemKey("x")}};
    const std::string twoTexts = "p1: parser(\"boom\"); p2: emptyItemKey(\"x\")";
    struct Case {
        const char* name;
        ValidatedParseOutcome outcome;
        std::vector<ParserFailure> failures;
        ParseStatus status;
        std::size_t items;
        std::optional<std::string> failure;
    };
    const std::vector<Case> cases{
        {"handled", handled(tree, fixedItems()), {}, ParseStatus::handled, 2, std::nullopt},
        {"handled after a failed parser", handled(tree, fixedItems()), {twoFailures[0]}, ParseStatus::handled, 2,
         "p1: parser(\"boom\")"},
        {"empty", ValidatedParseOutcome::empty(), {}, ParseStatus::empty, 0, std::nullopt},
        {"not handled", ValidatedParseOutcome::notHandled(), {}, ParseStatus::notHandled, 0, std::nullopt},
        {"not handled with failures", ValidatedParseOutcome::notHandled(), twoFailures, ParseStatus::failed, 0,
         twoTexts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult parse = ParseResult::of(ParserChainResult{
            .selectedParserID = std::nullopt, .outcome = c.outcome, .attempts = 2, .failures = c.failures});
        EXPECT_EQ(parse.status, c.status);
        EXPECT_EQ(parse.items.size(), c.items);
        EXPECT_EQ(parse.failure, c.failure);
    }
}

TEST(ParseResult, RunIDsAreFrozenForAFixedInput) {
    const semantic::SemanticTree tree = smallTree();
    const ParseResult parse = ParseResult::of(ParserChainResult{
        .selectedParserID = "p", .outcome = handled(tree, fixedItems()), .attempts = 1, .failures = {}});
    const semantic::ParserManifest manifest = semantic::testing::manifestFor("p", {"com.example.app"});

    EXPECT_EQ(parse.runID(fixedContext(), tree, manifest), "1bb600ab70bdc52da64ccf9d111ecd6f317d34c8092780eb92bdc13412545c12");
    EXPECT_EQ(parse.runID(fixedContext(), tree, std::nullopt), "1853defdb3049aae534ecd8eb6e8379412753be4fd7c57e6145f4f5c678ffc5c");
}

TEST(ParseResult, EveryPartOfTheInputAndOutputChangesTheRunID) {
    const semantic::SemanticTree tree = smallTree();
    const semantic::ParserManifest manifest = semantic::testing::manifestFor("p", {"com.example.app"});
    const auto runOf = [&](const semantic::ParseContext& context, const semantic::ParserChainResult& result,
                           const std::optional<semantic::ParserManifest>& withManifest) {
        return ParseResult::of(result).runID(context, tree, withManifest);
    };
    const ParserChainResult base{
        .selectedParserID = "p", .outcome = handled(tree, fixedItems()), .attempts = 1, .failures = {}};
    const std::string reference = runOf(fixedContext(), base, manifest);

    semantic::ParseContext otherOffset = fixedContext();
    otherOffset.utcOffsetMinutes = std::nullopt;
    semantic::ParseContext otherLocale = fixedContext();
    otherLocale.localeHint = "de_DE";
    semantic::ParseContext otherApp = fixedContext();
    otherApp.app.version = "2.0";
    semantic::ParseContext otherFrame = fixedContext();
    otherFrame.frameID = 10;
    otherFrame.capturedAtUnixMS += 3000;
    ParserChainResult withFailure = base;
    withFailure.failures = {{"q", ProjectionError::parser("x")}};
    std::vector<semantic::SemanticItem> retitled = fixedItems();
    retitled[0].title = "Monthly";
    const ParserChainResult otherItems{
        .selectedParserID = "p", .outcome = handled(tree, retitled), .attempts = 1, .failures = {}};
    semantic::ParserManifest newer = manifest;
    newer.parserVersion = "2";

    EXPECT_EQ(runOf(otherFrame, base, manifest), reference) << "the frame itself is no part of the run";
    EXPECT_NE(runOf(otherOffset, base, manifest), reference);
    EXPECT_NE(runOf(otherLocale, base, manifest), reference);
    EXPECT_NE(runOf(otherApp, base, manifest), reference);
    EXPECT_NE(runOf(fixedContext(), withFailure, manifest), reference);
    EXPECT_NE(runOf(fixedContext(), otherItems, manifest), reference);
    EXPECT_NE(runOf(fixedContext(), base, newer), reference);
    EXPECT_NE(runOf(fixedContext(), base, std::nullopt), reference);
}

TEST(ParseResult, TheActivityCandidateIsTheOnlyTopLevelItemThatIsNoMessageOrView) {
    const auto candidateOf = [](std::vector<semantic::SemanticItem> items) {
        ParseResult parse;
        parse.items = std::move(items);
        const std::optional<semantic::SemanticItem> candidate = parse.activityCandidate();
        return candidate ? candidate->localID : std::string("none");
    };
    semantic::SemanticItem document = semantic::testing::item("d", semantic::SemanticKind::document);
    semantic::SemanticItem message = semantic::testing::item("m");
    semantic::SemanticItem child = semantic::testing::item("k", semantic::SemanticKind::document);
    child.parentLocalID = "d";
    semantic::SemanticItem view = semantic::testing::item("v", semantic::SemanticKind::document);
    view.metadata = {{"view", "list"}};
    semantic::SemanticItem other = semantic::testing::item("o", semantic::SemanticKind::document);

    EXPECT_EQ(candidateOf({document, message, child, view}), "d");
    EXPECT_EQ(candidateOf({document, other}), "none");
    EXPECT_EQ(candidateOf({message, view}), "none");
    EXPECT_EQ(candidateOf({}), "none");
}

}  // namespace
}  // namespace LocalStore
