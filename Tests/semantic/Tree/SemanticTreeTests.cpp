// Tests spell out only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Json.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"
#include "semantic/Tree/TreeBuildError.hpp"

using namespace semantic;

namespace {

constexpr TreeBudget semanticTreeRuntimeBudget{.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000};

SemanticNodeInput node(std::string role) {
    SemanticNodeInput input;
    input.role = std::move(role);
    return input;
}

TreeBuildError pushError(SemanticTreeBuilder& builder, std::optional<NodeId> parent, const SemanticNodeInput& input) {
    try {
        builder.push(parent, input);
    } catch (const TreeBuildError& error) {
        return error;
    }
    ADD_FAILURE() << "push succeeded";
    return TreeBuildError::emptyRole();
}

std::uint64_t fingerprintOf(const ::Platform::Bytes& layout) {
    return ::Platform::digestUInt64LE(::Platform::Sha256::digest(::Platform::ByteView(layout)));
}

}  // namespace

TEST(SemanticTree, EmptyTreeFingerprintsTagAndThreeZeroCounts) {
    SemanticTree tree = SemanticTreeBuilder(semanticTreeRuntimeBudget).finish();
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_TRUE(tree.roots().empty());

    ::Platform::ByteBuilder layout;
    layout.appendRaw("quillframe-semantic-tree-v1");
    layout.appendU64(0).appendU64(0).appendU64(0);
    ASSERT_EQ(layout.size(), 51u);
    EXPECT_EQ(tree.structuralFingerprint(), fingerprintOf(layout.bytes()));
    EXPECT_EQ(tree.structuralFingerprint(), 11563809975821058189ull);
}

TEST(SemanticTree, OneRootFingerprintLayoutIs121Bytes) {
    SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
    builder.push(std::nullopt, node("AXWebArea"));
    SemanticTree tree = builder.finish();

    ::Platform::ByteBuilder layout;
    layout.appendRaw("quillframe-semantic-tree-v1");
    layout.appendU64(1).appendU64(1).appendU64(0);
    layout.appendU32(0xFFFFFFFF).appendU32(0xFFFFFFFF).appendU32(0xFFFFFFFF).appendU32(0);
    for (int i = 0; i < 7; ++i) layout.appendU32(0xFFFFFFFF);
    layout.appendU32(0);
    layout.appendU16(0).appendU16(0).appendU8(0);
    layout.appendField("AXWebArea");
    ASSERT_EQ(layout.size(), 121u);
    EXPECT_EQ(tree.structuralFingerprint(), fingerprintOf(layout.bytes()));
    EXPECT_EQ(tree.structuralFingerprint(), 6669911460778318221ull);
}

TEST(SemanticTree, FingerprintCoversBoundsClassesFlagsAndUrlSection) {
    SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
    SemanticNodeInput root = node("AXWindow");
    root.classes = {"a", "b"};
    root.flags = 15;
    root.bounds = NodeBounds{.left = 0.25f, .top = -0.0f, .width = 1, .height = 0.5f};
    NodeId rootID = builder.push(std::nullopt, root);
    SemanticNodeInput child = node("AXLink");
    child.url = "https://x.test/";
    builder.push(rootID, child);
    SemanticTree tree = builder.finish();

    ::Platform::ByteBuilder layout;
    layout.appendRaw("quillframe-semantic-tree-v1");
    layout.appendU64(2).appendU64(5).appendU64(2);
    // root: parent none, first child 1, no sibling, role 0, six absent strings, class start 0
    for (std::uint32_t slot : {0xFFFFFFFFu, 1u, 0xFFFFFFFFu, 0u}) layout.appendU32(slot);
    for (int i = 0; i < 7; ++i) layout.appendU32(0xFFFFFFFF);
    layout.appendU32(0);
    layout.appendU16(2).appendU16(15).appendU8(1);
    layout.appendF32Bits(0.25f).appendF32Bits(-0.0f).appendF32Bits(1).appendF32Bits(0.5f);
    // child: parent 0, role "AXLink" (index 3), class start 2
    for (std::uint32_t slot : {0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 3u}) layout.appendU32(slot);
    for (int i = 0; i < 7; ++i) layout.appendU32(0xFFFFFFFF);
    layout.appendU32(2);
    layout.appendU16(0).appendU16(0).appendU8(0);
    for (const char* text : {"AXWindow", "a", "b", "AXLink", "https://x.test/"}) layout.appendField(text);
    layout.appendU32(1).appendU32(2);
    layout.appendField("web-area-urls-v1");
    layout.appendU32(0xFFFFFFFF).appendU32(4);
    EXPECT_EQ(tree.structuralFingerprint(), fingerprintOf(layout.bytes()));

    // The sign of zero is part of the bit pattern.
    SemanticTreeBuilder other(semanticTreeRuntimeBudget);
    root.bounds->top = 0.0f;
    other.push(std::nullopt, root);
    other.push(NodeId(0), child);
    EXPECT_NE(other.finish().structuralFingerprint(), tree.structuralFingerprint());
}

TEST(SemanticTree, FingerprintDependsOnUrlsAndPushOrder) {
    auto build = [](std::optional<std::string> url, bool swap) {
        SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
        NodeId root = builder.push(std::nullopt, node("AXWindow"));
        SemanticNodeInput a = node("AXGroup");
        a.url = std::move(url);
        SemanticNodeInput b = node("AXButton");
        builder.push(root, swap ? b : a);
        builder.push(root, swap ? a : b);
        return builder.finish().structuralFingerprint();
    };
    std::uint64_t none = build(std::nullopt, false);
    EXPECT_NE(build("https://a.test/", false), none);
    EXPECT_NE(build("https://a.test/", false), build("https://b.test/", false));
    EXPECT_NE(build(std::nullopt, true), none);
    EXPECT_EQ(build(std::nullopt, false), none);
}

TEST(SemanticTree, ChildrenRootsAndDescendantsFollowPushOrder) {
    SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
    NodeId r0 = builder.push(std::nullopt, node("R"));
    NodeId a = builder.push(r0, node("A"));
    NodeId r1 = builder.push(std::nullopt, node("R"));
    NodeId b = builder.push(r0, node("B"));  // pushed after the later root
    NodeId a1 = builder.push(a, node("A1"));
    NodeId r2 = builder.push(std::nullopt, node("R"));
    SemanticTree tree = builder.finish();

    EXPECT_EQ(tree.roots(), (std::vector<NodeId>{r0, r1, r2}));
    EXPECT_EQ(tree.children(r0), (std::vector<NodeId>{a, b}));
    EXPECT_EQ(tree.descendants(r0), (std::vector<NodeId>{r0, a, a1, b}));
    EXPECT_EQ(tree.descendants(a1), (std::vector<NodeId>{a1}));
    EXPECT_EQ(tree.parent(a1), a);
    EXPECT_EQ(tree.parent(r1), std::nullopt);
    EXPECT_EQ(tree.allNodes().size(), 6u);

    auto isB = [](NodeId id, const SemanticTree& t) { return t.role(id) == "B"; };
    EXPECT_EQ(tree.findFirst(r0, isB), b);
    EXPECT_EQ(tree.findFirst(a, isB), std::nullopt);
    EXPECT_EQ(tree.findFirst(r0, [](NodeId, const SemanticTree&) { return true; }), r0);

    // Ids outside the tree read as nothing.
    NodeId outside(99);
    EXPECT_FALSE(tree.contains(outside));
    EXPECT_EQ(tree.parent(outside), std::nullopt);
    EXPECT_TRUE(tree.children(outside).empty());
    EXPECT_TRUE(tree.descendants(outside).empty());
    EXPECT_EQ(tree.role(outside), std::nullopt);
    EXPECT_EQ(tree.flags(outside), std::nullopt);
    EXPECT_FALSE(tree.hasClass(outside, "x"));
}

TEST(SemanticTree, InterningKeepsFirstOfCanonicallyEquivalentForms) {
    SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
    SemanticNodeInput first = node("caf\u00e9");   // precomposed
    first.text = "caf\u00e9";                       // same text again: stored once
    builder.push(std::nullopt, first);
    EXPECT_EQ(builder.bytes(), 5);
    SemanticNodeInput second = node("AXRow");
    second.text = "cafe\u0301";  // decomposed: equal by canonical equivalence
    second.value = "   ";        // spaces are a text, unlike the empty text
    second.title = "";
    builder.push(NodeId(0), second);
    SemanticTree tree = builder.finish();

    EXPECT_EQ(tree.strings(), (std::vector<std::string>{"caf\u00e9", "AXRow", "   "}));
    EXPECT_EQ(tree.text(NodeId(1)), "caf\u00e9");
    EXPECT_EQ(tree.value(NodeId(1)), "   ");
    EXPECT_EQ(tree.title(NodeId(1)), std::nullopt);
}

// A value is the string its text interns to exactly when the two are the same text, whatever
// was interned between them.
TEST(SemanticTree, AValueRepeatingTheTextInternsAsTheText) {
    SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
    const struct {
        std::optional<std::string> text, title, value;
    } cases[] = {
        {"Item 1", "Heading", "Item 1"},
        {"", std::nullopt, ""},
        {"cafe\u0301", std::nullopt, "caf\u00e9"},
        {std::nullopt, std::nullopt, "Item 1"},
        {"x", std::nullopt, "y"},
        {"y", "x", "Item 1"},
    };
    for (const auto& c : cases) {
        SemanticNodeInput input = node("AXStaticText");
        input.text = c.text;
        input.title = c.title;
        input.value = c.value;
        builder.push(std::nullopt, input);
    }
    const SemanticTree tree = builder.finish();
    EXPECT_EQ(tree.strings(), (std::vector<std::string>{"AXStaticText", "Item 1", "Heading", "cafe\u0301", "x", "y"}));
    const std::optional<std::string_view> values[] = {"Item 1", std::nullopt, "cafe\u0301", "Item 1", "y", "Item 1"};
    for (std::uint32_t i = 0; i < std::size(values); ++i) EXPECT_EQ(tree.value(NodeId(i)), values[i]) << i;
    EXPECT_EQ(tree.text(NodeId(1)), std::nullopt);
}

TEST(SemanticTree, ClassesAreRunsInOneListAndMatchCaseSensitively) {
    SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
    SemanticNodeInput a = node("A");
    a.classes = {"Message", "row"};
    builder.push(std::nullopt, a);
    builder.push(std::nullopt, node("B"));
    SemanticNodeInput c = node("C");
    c.classes = {"row"};
    builder.push(std::nullopt, c);
    SemanticTree tree = builder.finish();

    EXPECT_EQ(tree.classes(NodeId(0)), (std::vector<std::string_view>{"Message", "row"}));
    EXPECT_TRUE(tree.hasClass(NodeId(0), "Message"));
    EXPECT_FALSE(tree.hasClass(NodeId(0), "message"));
    EXPECT_TRUE(tree.classes(NodeId(1)).empty());
    EXPECT_EQ(tree.nodes()[1].fields[TreeNode::classStartSlot], 2u);
    EXPECT_EQ(tree.classIDs(), (std::vector<std::uint32_t>{1, 2, 2}));
}

TEST(SemanticTree, BudgetsAndErrorsInTheirOrder) {
    {
        SemanticTreeBuilder builder({.maxNodes = 10, .maxStringBytes = 10, .maxClasses = 10});
        SemanticNodeInput input = node("ABCD");
        input.text = "EFGHIJ";  // exactly 10 bytes in all
        builder.push(std::nullopt, input);
        EXPECT_EQ(builder.bytes(), 10);
        builder.push(std::nullopt, node("ABCD"));  // interned: costs nothing
        EXPECT_EQ(pushError(builder, std::nullopt, node("K")), TreeBuildError::stringBudgetExceeded(10));
    }
    {
        SemanticTreeBuilder builder({.maxNodes = 2, .maxStringBytes = 100, .maxClasses = 3});
        builder.push(std::nullopt, node("A"));
        // An empty role is reported before any budget; an invalid parent before the class budget.
        SemanticNodeInput blank = node(" \t\u3000");
        EXPECT_EQ(pushError(builder, NodeId(9), blank), TreeBuildError::emptyRole());
        SemanticNodeInput classy = node("B");
        classy.classes = {"1", "2", "3", "4"};
        EXPECT_EQ(pushError(builder, NodeId(1), classy), TreeBuildError::invalidParent(NodeId(1)));
        EXPECT_EQ(pushError(builder, NodeId(0), classy), TreeBuildError::classBudgetExceeded(3));
        builder.push(NodeId(0), node("B"));
        EXPECT_EQ(pushError(builder, NodeId(0), classy), TreeBuildError::nodeBudgetExceeded(2));
        // A full tree still reports an empty role first, and its fullness before a bad parent.
        EXPECT_EQ(pushError(builder, NodeId(9), blank), TreeBuildError::emptyRole());
        EXPECT_EQ(pushError(builder, NodeId(9), classy), TreeBuildError::nodeBudgetExceeded(2));
    }
    {
        // The class budget admits exactly its limit, counted over the whole tree.
        SemanticTreeBuilder builder({.maxNodes = 10, .maxStringBytes = 100, .maxClasses = 3});
        SemanticNodeInput two = node("A");
        two.classes = {"x", "x"};
        builder.push(std::nullopt, two);
        SemanticNodeInput one = node("B");
        one.classes = {"y"};
        builder.push(NodeId(0), one);
        EXPECT_EQ(pushError(builder, NodeId(0), one), TreeBuildError::classBudgetExceeded(3));
    }
    {
        SemanticTreeBuilder builder({.maxNodes = 1, .maxStringBytes = 1 << 20, .maxClasses = 1 << 20});
        SemanticNodeInput many = node("A");
        many.classes.assign(65536, "c");
        EXPECT_EQ(pushError(builder, std::nullopt, many), TreeBuildError::tooManyClassesOnNode(65536));
    }
}

TEST(SemanticTree, NodeBudgetRefusesThe5001stPush) {
    SemanticTreeBuilder builder(semanticTreeRuntimeBudget);
    for (int i = 0; i < 5000; ++i) builder.push(std::nullopt, node("AXGroup"));
    TreeBuildError error = pushError(builder, std::nullopt, node("AXGroup"));
    EXPECT_EQ(error, TreeBuildError::nodeBudgetExceeded(5000));
    EXPECT_EQ(error.domain(), "semantic.TreeBuildError");
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(TreeBuildError::emptyRole().code(), 5);
}

TEST(SemanticTree, NodeIdAndBoundsJson) {
    EXPECT_EQ(::Platform::Json::dump(NodeId(17).toJson()), "17");
    EXPECT_EQ(NodeId::fromJson(::Platform::Json::parse("4294967294")), NodeId(4294967294u));
    EXPECT_THROW(NodeId::fromJson(::Platform::Json::parse("-1")), ::Platform::DecodingError);
    EXPECT_THROW(NodeId::fromJson(::Platform::Json::parse("1.5")), ::Platform::DecodingError);

    NodeBounds bounds{.left = 0.1f, .top = 0.2f, .width = 0.3f, .height = 0.4f};
    EXPECT_EQ(NodeBounds::fromJson(bounds.toJson()), bounds);
    EXPECT_THROW(NodeBounds::fromJson(::Platform::Json::parse(R"({"left":0,"top":0,"width":1})")),
                 ::Platform::DecodingError);
}
