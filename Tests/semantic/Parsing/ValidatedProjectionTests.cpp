// Tests spell out only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "semantic/FakeParser.hpp"
#include "semantic/Parsing/ProjectionError.hpp"
#include "semantic/Parsing/ValidatedProjection.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

using namespace semantic;
using semantic::testing::item;

namespace {

constexpr OutputBudget validatedProjectionRuntimeBudget{
    .maxItems = 256, .maxTextBytes = 65536, .maxSourceNodesPerItem = 32, .maxMetadataEntriesPerItem = 32};

SemanticTree treeOf(int nodes) {
    SemanticTreeBuilder builder({.maxNodes = 100, .maxStringBytes = 100, .maxClasses = 0});
    for (int i = 0; i < nodes; ++i) builder.push(std::nullopt, SemanticNodeInput{.role = "R"});
    return builder.finish();
}

std::optional<ProjectionError> validate(std::vector<SemanticItem> items, OutputBudget budget = validatedProjectionRuntimeBudget,
                                        int nodes = 4) {
    try {
        ValidatedProjection projection(std::move(items), treeOf(nodes), budget);
    } catch (const ProjectionError& error) {
        return error;
    }
    return std::nullopt;
}

SemanticItem withParent(std::string id, std::optional<std::string> parent) {
    SemanticItem result = item(std::move(id));
    result.parentLocalID = std::move(parent);
    return result;
}

}  // namespace

TEST(ValidatedProjection, AppliesRulesInOrder) {
    SemanticItem tooManyNodes = item("n");
    tooManyNodes.sourceNodes.assign(33, NodeId(0));
    SemanticItem tooMuchMetadata = item("m");
    for (int i = 0; i < 33; ++i) tooMuchMetadata.metadata.emplace("k" + std::to_string(i), "v");
    tooMuchMetadata.sourceNodes = {NodeId(99)};  // never looked at: the metadata rule comes first
    SemanticItem badNode = item("b");
    badNode.sourceNodes = {NodeId(3), NodeId(4)};
    SemanticItem atLimits = item("l");
    atLimits.sourceNodes.assign(32, NodeId(3));
    for (int i = 0; i < 32; ++i) atLimits.metadata.emplace("k" + std::to_string(i), "v");
    SemanticItem blankKey = item("k");
    blankKey.itemKey = "  ";
    SemanticItem blankID = item(" \n");

    struct Case {
        const char* name;
        std::vector<SemanticItem> items;
        OutputBudget budget;
        std::optional<ProjectionError> expected;
    };
    OutputBudget noItems = validatedProjectionRuntimeBudget;
    noItems.maxItems = 0;
    const std::vector<Case> cases = {
        {"empty list even with no item budget", {}, noItems, ProjectionError::emptyProjection()},
        {"item count", {item("a"), item("b")}, {.maxItems = 1, .maxTextBytes = 999, .maxSourceNodesPerItem = 1,
                                                 .maxMetadataEntriesPerItem = 1},
         ProjectionError::itemBudgetExceeded(1)},
        {"blank local id", {blankID}, validatedProjectionRuntimeBudget, ProjectionError::emptyLocalID()},
        {"blank item key", {blankKey}, validatedProjectionRuntimeBudget, ProjectionError::emptyItemKey("k")},
        {"duplicate local id", {item("a"), item("a")}, validatedProjectionRuntimeBudget, ProjectionError::duplicateLocalID("a")},
        {"ids differing by a blank", {item("a"), item(" a")}, validatedProjectionRuntimeBudget, std::nullopt},
        {"32 source nodes and 32 metadata entries", {atLimits}, validatedProjectionRuntimeBudget, std::nullopt},
        {"source node count", {tooManyNodes}, validatedProjectionRuntimeBudget, ProjectionError::sourceNodeBudgetExceeded("n", 32)},
        {"metadata count before nodes", {tooMuchMetadata}, validatedProjectionRuntimeBudget,
         ProjectionError::metadataBudgetExceeded("m", 32)},
        {"node equal to the count", {badNode}, validatedProjectionRuntimeBudget, ProjectionError::invalidSourceNode("b", NodeId(4))},
        {"self parent", {withParent("a", "a")}, validatedProjectionRuntimeBudget, ProjectionError::parentCycle("a")},
        {"two-item cycle closes at the first", {withParent("A", "B"), withParent("B", "A")}, validatedProjectionRuntimeBudget,
         ProjectionError::parentCycle("A")},
        {"missing parent along the chain", {withParent("C", "B"), withParent("B", "X")}, validatedProjectionRuntimeBudget,
         ProjectionError::missingParent("C", "X")},
        {"parent after child", {withParent("c", "p"), item("p")}, validatedProjectionRuntimeBudget, std::nullopt},
        {"first item fully checked before the second", {tooManyNodes, tooManyNodes}, validatedProjectionRuntimeBudget,
         ProjectionError::sourceNodeBudgetExceeded("n", 32)},
        {"duplicate reported before the second item's counts", {item("n"), tooManyNodes}, validatedProjectionRuntimeBudget,
         ProjectionError::duplicateLocalID("n")},
    };
    for (const Case& c : cases) EXPECT_EQ(validate(c.items, c.budget), c.expected) << c.name;
}

TEST(ValidatedProjection, CountsTextBytesToTheExactLimit) {
    SemanticItem full = item("a");  // "a" + "key:a" = 6 bytes
    full.parentLocalID = "p";
    full.title = "t";
    full.body = "\u00e9";  // 2 bytes
    full.actor = "";
    full.occurredAt = "o";
    full.timestampPrecision = "s";
    full.status = "x";
    full.metadata = {{"ky", "val"}};
    SemanticItem parent = item("p");  // 6 bytes
    EXPECT_EQ(ValidatedProjection::textBytes(full), 6 + 1 + 1 + 2 + 0 + 1 + 1 + 1 + 5);

    ValidatedProjection ok({full, parent}, treeOf(1), {.maxItems = 2, .maxTextBytes = 24, .maxSourceNodesPerItem = 0,
                                                       .maxMetadataEntriesPerItem = 1});
    EXPECT_EQ(ok.textBytes(), 24);
    EXPECT_EQ(ok.items(), (std::vector<SemanticItem>{full, parent}));
    EXPECT_EQ(validate({full, parent}, {.maxItems = 2, .maxTextBytes = 23, .maxSourceNodesPerItem = 0,
                                        .maxMetadataEntriesPerItem = 1}),
              ProjectionError::textBudgetExceeded(23));

    std::vector<SemanticItem> many;
    for (int i = 0; i < 257; ++i) many.push_back(item("i" + std::to_string(i)));
    EXPECT_EQ(validate(std::vector<SemanticItem>(many.begin(), many.begin() + 256)), std::nullopt);
    EXPECT_EQ(validate(many), ProjectionError::itemBudgetExceeded(256));

    SemanticItem big = item("big");
    big.body = std::string(65536 - 3 - 7, 'x');
    EXPECT_EQ(validate({big}), std::nullopt);
    big.body->push_back('x');
    EXPECT_EQ(validate({big}), ProjectionError::textBudgetExceeded(65536));
}

TEST(ProjectionError, TextFormsAndCodes) {
    struct Case {
        ProjectionError error;
        const char* text;
        std::int64_t code;
    };
    const std::vector<Case> cases = {
        {ProjectionError::itemBudgetExceeded(256), "itemBudgetExceeded(256)", 0},
        {ProjectionError::textBudgetExceeded(65536), "textBudgetExceeded(65536)", 1},
        {ProjectionError::emptyItemKey("m1"), R"(emptyItemKey("m1"))", 2},
        {ProjectionError::duplicateLocalID("a\"b\\c\nd"), R"(duplicateLocalID("a\"b\\c\nd"))", 3},
        {ProjectionError::missingParent("c", "x"), R"(missingParent("c", "x"))", 4},
        {ProjectionError::parentCycle("A"), R"(parentCycle("A"))", 5},
        {ProjectionError::sourceNodeBudgetExceeded("n", 32), R"(sourceNodeBudgetExceeded("n", 32))", 6},
        {ProjectionError::metadataBudgetExceeded("m", 32), R"(metadataBudgetExceeded("m", 32))", 7},
        {ProjectionError::invalidSourceNode("m", NodeId(7)), R"(invalidSourceNode("m", semantic.NodeId(rawValue: 7)))",
         8},
        {ProjectionError::unsupportedKind("p", SemanticKind::calendarEvent),
         R"(unsupportedKind(parserID: "p", semantic.SemanticKind.calendarEvent))", 9},
        {ProjectionError::parser("boom"), R"(parser("boom"))", 10},
        {ProjectionError::emptyProjection(), "emptyProjection", 11},
        {ProjectionError::emptyLocalID(), "emptyLocalID", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.description(), c.text);
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.code(), c.code) << c.text;
        EXPECT_EQ(c.error.domain(), "semantic.ProjectionError");
    }
    EXPECT_NE(ProjectionError::missingParent("c", "x"), ProjectionError::missingParent("c", "y"));
}

TEST(SemanticParser, ValidatedParseChecksKindsBeforeTheOutputRules) {
    using semantic::testing::FakeParser;
    using semantic::testing::manifestFor;
    SemanticTree tree = treeOf(2);
    ParseContext context;

    SemanticItem page = item("p", SemanticKind::page);
    page.itemKey = "";  // breaks an output rule too; the kind is reported
    SemanticItem task = item("t", SemanticKind::task);
    FakeParser wrongKinds(manifestFor("fake.kinds"), ParseOutcome::handled({item("m"), page, task}));
    try {
        wrongKinds.parseValidated(context, tree, validatedProjectionRuntimeBudget);
        FAIL();
    } catch (const ProjectionError& error) {
        EXPECT_EQ(error, ProjectionError::unsupportedKind("fake.kinds", SemanticKind::page));
    }

    auto thrown = [&](const FakeParser& parser) -> std::optional<ProjectionError> {
        try {
            parser.parseValidated(context, tree, validatedProjectionRuntimeBudget);
        } catch (const ProjectionError& error) {
            return error;
        }
        return std::nullopt;
    };
    ParserManifest none = manifestFor("fake.none");
    none.supportedKinds.clear();
    EXPECT_EQ(thrown(FakeParser(none, ParseOutcome::handled({item("m")}))),
              ProjectionError::unsupportedKind("fake.none", SemanticKind::message));
    EXPECT_EQ(thrown(FakeParser(manifestFor("fake.empty"), ParseOutcome::handled({}))),
              ProjectionError::emptyProjection());
    EXPECT_EQ(FakeParser(manifestFor("e"), ParseOutcome::empty()).parseValidated(context, tree, validatedProjectionRuntimeBudget),
              ValidatedParseOutcome::empty());
    EXPECT_EQ(FakeParser(manifestFor("n")).parseValidated(context, tree, validatedProjectionRuntimeBudget),
              ValidatedParseOutcome::notHandled());

    std::vector<SemanticItem> good{item("c", SemanticKind::conversation), item("m")};
    ValidatedParseOutcome handled =
        FakeParser(manifestFor("ok"), ParseOutcome::handled(good)).parseValidated(context, tree, validatedProjectionRuntimeBudget);
    ASSERT_EQ(handled.outcomeCase(), ValidatedParseOutcome::Case::handled);
    EXPECT_EQ(handled.projection()->items(), good);

    semantic::testing::PlainParser plain(manifestFor("plain"));
    EXPECT_EQ(plain.activity(ActivityInput{.app = {}, .window = "w", .items = {}}), std::nullopt);
    EXPECT_EQ(plain.activityKind({}, "id", {}), std::nullopt);
}

TEST(ParserManifest, CapturePlanAddsBaseAttributes) {
    ParserManifest manifest = semantic::testing::manifestFor("plan");
    manifest.requiredAttributes = {AccessibilityAttribute::title, AccessibilityAttribute::value,
                                   AccessibilityAttribute::title};
    SemanticCapturePlan plan = manifest.capturePlan();
    EXPECT_EQ(plan.parserIDs, std::vector<std::string>{"plan"});
    EXPECT_EQ(plan.requiredAttributes.rawValue, 53);
}
