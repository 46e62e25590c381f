// The marker readings of SemanticTree: exact markers, the first marked text and the innermost
// marked nodes; and its web areas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

TEST(TreeWebAreas, OutermostAreasOnlyInDocumentOrder) {
    // A web area or a document; one nested in another is not outermost, one beside another is.
    const SemanticTree t = tree({N("AXWindow", {}, {N("AXWebArea", {}, {N("Document", {}, {N("AXWebArea")})}),
                                                    N("AXGroup", {}, {N("Document"), N("axwebarea")})})});
    EXPECT_EQ(t.outermostWebAreas(), (std::vector<NodeId>{NodeId(1), NodeId(5), NodeId(6)}));
    EXPECT_TRUE(t.isWebArea(NodeId(3)));
    EXPECT_FALSE(t.isWebArea(NodeId(4)));
    EXPECT_TRUE(tree({N("AXGroup")}).outermostWebAreas().empty());
}

TEST(TreeMarkers, ExactMarkerComparesWholeTextsIgnoringCase) {
    struct Case {
        Attrs attrs;
        std::vector<std::string_view> markers;
        bool expected;
    };
    const Case cases[] = {
        {{.classes = {"row", "Status"}}, {"status"}, true},
        {{.classes = {"task-status"}}, {"status"}, false},
        {{.identifier = "STATUS"}, {"status"}, true},
        {{.domIdentifier = "Status"}, {"done", "status"}, true},
        {{.classes = {"chat-message-item"}}, {"message-item"}, false},
        {{.classes = {"status"}}, {}, false},
        {{}, {"status"}, false},
        {{.classes = {"Straße"}}, {"STRASSE"}, true},
    };
    for (const auto& c : cases) {
        const SemanticTree t = tree({N("AXGroup", c.attrs)});
        EXPECT_EQ(t.exactMarker(NodeId(0), c.markers), c.expected)
            << (c.attrs.classes.empty() ? c.attrs.identifier.value_or(c.attrs.domIdentifier.value_or("-"))
                                        : c.attrs.classes.front());
    }
    EXPECT_FALSE(tree({N("AXGroup", {.classes = {"status"}})}).exactMarker(NodeId(5), {"status"}));
}

TEST(TreeMarkers, MarkedTextPassesOverBlankMarkedNodes) {
    // The first marked node's value is present but blank: its title is not read, and the next
    // marked node's content answers.
    const SemanticTree t = tree({N("AXGroup", {},
                                   {N("AXGroup", {.title = "Word", .value = "   ", .classes = {"task-title"}}),
                                    N("AXStaticText", {.value = "Unmarked"}),
                                    N("AXStaticText", {.value = "Second", .identifier = "item-title"})})});
    EXPECT_EQ(t.markedText(NodeId(0), {"title"}), "Second");
    EXPECT_EQ(t.markedText(std::nullopt, {"title"}), "Second");
    EXPECT_EQ(t.markedText(NodeId(1), {"title"}), std::nullopt);
    EXPECT_EQ(t.markedText(NodeId(0), {"missing"}), std::nullopt);
}

TEST(TreeMarkers, MarkedTextStartsAtTheRootItself) {
    const SemanticTree t = tree({N("AXGroup", {.value = "Outer", .classes = {"sender"}},
                                   {N("AXStaticText", {.value = "Inner", .classes = {"sender-name"}})}),
                                 N("AXStaticText", {.value = "Elsewhere", .classes = {"sender"}})});
    EXPECT_EQ(t.markedText(NodeId(0), {"sender"}), "Outer");
    EXPECT_EQ(t.markedText(NodeId(1), {"sender"}), "Inner");
    EXPECT_EQ(t.markedText(NodeId(2), {"sender"}), "Elsewhere");
}

TEST(TreeMarkers, LeafMarkersKeepTheInnermostMarkedNodes) {
    const SemanticTree t =
        tree({N("AXList", {},
                {N("AXGroup", {.classes = {"message-row"}},
                   {N("AXGroup", {.classes = {"message-bubble"}}, {N("AXStaticText", {.value = "a"})}),
                    N("AXGroup", {}, {N("AXGroup", {.classes = {"message-bubble"}})})}),
                 N("AXGroup", {.classes = {"message-row"}}, {N("AXStaticText", {.value = "b"})}),
                 N("AXGroup", {.identifier = "MESSAGE-ROW-3"})}),
              N("AXGroup", {.classes = {"message-bubble"}})});
    // Node ids: 0 list, 1 row, 2 bubble, 3 text, 4 group, 5 bubble, 6 row, 7 text, 8 row, 9 bubble.
    const std::vector<NodeId> expected{NodeId(2), NodeId(5), NodeId(6), NodeId(8), NodeId(9)};
    EXPECT_EQ(t.leafMarkers({"message-row", "message-bubble"}), expected);
    EXPECT_TRUE(t.leafMarkers({"absent"}).empty());
    EXPECT_TRUE(tree({}).leafMarkers({"message-row"}).empty());
}

TEST(TreeMarkers, LeafMarkersOfADeepChainAndAWideList) {
    // A chain of 4,000 marked nodes has one leaf; 4,000 marked siblings are all leaves.
    SemanticTreeBuilder builder(runtimeTreeBudget);
    SemanticNodeInput marked;
    marked.role = "AXGroup";
    marked.classes = {"task-item"};
    std::optional<NodeId> parent;
    for (int i = 0; i < 4000; ++i) parent = builder.push(parent, marked);
    const SemanticTree deep = builder.finish();
    EXPECT_EQ(deep.leafMarkers({"task-item"}), std::vector<NodeId>{NodeId(3999)});

    std::vector<N> siblings(4000, N("AXGroup", {.classes = {"task-item"}}));
    const SemanticTree wide = tree({N("AXList", {}, siblings)});
    const auto leaves = wide.leafMarkers({"task-item"});
    ASSERT_EQ(leaves.size(), 4000u);
    EXPECT_EQ(leaves.front(), NodeId(1));
    EXPECT_EQ(leaves.back(), NodeId(4000));
}

}  // namespace
