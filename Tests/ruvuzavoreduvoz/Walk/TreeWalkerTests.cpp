#include "ruvuzavoreduvoz/Walk/TreeWalker.hpp"

#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

// An in-memory tree of numbered elements. Reads answer from it (with texts, whatever they were
// asked, so that the walk's own removal of texts shows), log what they were asked, and may take time
// on a virtual clock.
class Tree {
public:
    struct Read {
        int element = 0;
        std::int64_t depth = 0;
        double timeout = 0;
        bool includeTexts = false;
    };

    // Adds element `id` below `parent` (none for the root).
    void add(int id, std::optional<int> parent, std::string role = "AXGroup") {
        roles[id] = std::move(role);
        children[id];
        if (parent) children[*parent].push_back(id);
    }

    // A chain below `top` of `length` elements numbered from `first`; returns the last.
    int chain(int top, int first, int length, const std::string& role = "AXGroup") {
        int parent = top;
        for (int i = 0; i < length; ++i) {
            add(first + i, parent, role);
            parent = first + i;
        }
        return parent;
    }

    double elapsed() const { return clock.uptime(); }

    TreeWalkResult walk(TreeWalkerConfig config, const MacTraversal& scene = {}, int root = 0) {
        TreeWalker::Steps<int, int> steps{
            .identity = [](const int& element) { return element; },
            .elapsed = [this] { return elapsed(); },
            .textLimitReached = [this] { return textFull; },
            .read = [this](const int& element, std::int64_t depth, double timeout,
                           bool includeTexts) -> std::optional<TreeNodeRead<int>> {
                reads.push_back(Read{element, depth, timeout, includeTexts});
                clock.advance(readCost);
                if (failing.contains(element) || !roles.contains(element)) return std::nullopt;
                const std::string name = "element " + std::to_string(element);
                AccessibilityTreeNode node(AccessibilityTreeNode::Parameters{
                    .role = roles.at(element),
                    .text = name,
                    .depth = static_cast<std::uint8_t>(depth),
                    .title = name,
                    .description = name,
                    .value = name,
                });
                return TreeNodeRead<int>{std::move(node), children.at(element)};
            },
        };
        return TreeWalker::walk(root, config, scene, steps);
    }

    static std::vector<std::string> texts(const TreeWalkResult& result) {
        std::vector<std::string> list;
        for (const auto& node : result.nodes) list.push_back(node.text);
        return list;
    }

    std::vector<int> readElements() const {
        std::vector<int> list;
        for (const Read& read : reads) list.push_back(read.element);
        return list;
    }

    std::map<int, std::string> roles;
    std::map<int, std::vector<int>> children;
    std::set<int> failing;
    bool textFull = false;
    double readCost = 0;
    std::vector<Read> reads;
    Platform::VirtualClock clock;
};

std::uint8_t deepest(const TreeWalkResult& result) {
    std::uint8_t depth = 0;
    for (const auto& node : result.nodes) depth = std::max(depth, node.depth);
    return depth;
}

// A code editor's scene; in terminal mode when `terminal` is given.
MacTraversal editorScene(std::optional<std::string> terminal = std::nullopt) {
    MacTraversal scene;
    scene.isEditor = true;
    scene.terminalTitle = std::move(terminal);
    return scene;
}

TEST(TreeWalkerTests, ANodeLimitOfTwoOnAChainKeepsTheWindowAndItsChild) {
    Tree tree;
    tree.add(0, std::nullopt, "AXWindow");
    tree.chain(0, 1, 2);
    TreeWalkerConfig config;
    config.maxNodes = 2;

    const TreeWalkResult result = tree.walk(config);
    EXPECT_EQ(Tree::texts(result), (std::vector<std::string>{"element 0", "element 1"}));
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.reason, TruncationReason::maxNodes);
    EXPECT_EQ(tree.readElements(), (std::vector<int>{0, 1}));

    // The override wins over the base value.
    Tree again;
    again.add(0, std::nullopt, "AXWindow");
    again.chain(0, 1, 2);
    config.maxNodes = 1;
    config.maxNodesOverride = 3;
    const TreeWalkResult overridden = again.walk(config);
    EXPECT_EQ(overridden.nodes.size(), 3u);
    EXPECT_FALSE(overridden.truncated);
    EXPECT_EQ(overridden.reason, TruncationReason::completed);
}

TEST(TreeWalkerTests, AFailedRootReadGivesAnEmptyCompleteResult) {
    Tree tree;
    tree.add(0, std::nullopt, "AXWindow");
    tree.add(1, 0);
    tree.failing.insert(0);

    const TreeWalkResult result = tree.walk({});
    EXPECT_TRUE(result.nodes.empty());
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.reason, TruncationReason::completed);
    EXPECT_EQ(tree.readElements(), std::vector<int>{0});
}

TEST(TreeWalkerTests, VisitsInPreOrderListsASharedElementOnceAndSkipsUnreadableSubtrees) {
    // 0 -> 1, 2, 3; 1 -> 4, 5; 2 -> 4 (seen before) and 6; 3 cannot be read, its child 7 is never reached.
    Tree tree;
    tree.add(0, std::nullopt, "AXWindow");
    tree.add(1, 0);
    tree.add(2, 0);
    tree.add(3, 0);
    tree.add(4, 1);
    tree.add(5, 1);
    tree.children[2].push_back(4);
    tree.add(6, 2);
    tree.add(7, 3);
    tree.failing.insert(3);

    const TreeWalkResult result = tree.walk({});
    EXPECT_EQ(Tree::texts(result), (std::vector<std::string>{"element 0", "element 1", "element 4", "element 5",
                                                             "element 2", "element 6"}));
    // Element 4 is read once, at its first visit, with its depth there.
    EXPECT_EQ(tree.readElements(), (std::vector<int>{0, 1, 4, 5, 2, 6, 3}));
    EXPECT_EQ(result.nodes[2].depth, 2);
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.reason, TruncationReason::completed);
}

TEST(TreeWalkerTests, CapsTheChildrenQueuedByTheNodesLeftAndKeepsThatReasonToTheEnd) {
    Tree tree;
    tree.add(0, std::nullopt, "AXWindow");
    for (int i = 1; i <= 5; ++i) tree.add(i, 0);
    TreeWalkerConfig config;
    config.maxNodes = 3;

    const TreeWalkResult result = tree.walk(config);
    EXPECT_EQ(Tree::texts(result), (std::vector<std::string>{"element 0", "element 1", "element 2"}));
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.reason, TruncationReason::maxNodes);
}

TEST(TreeWalkerTests, TestsTheLimitsBeforeEachReadInTheOrderTimeNodesText) {
    struct Case {
        bool timeSpent;
        bool nodesFull;
        bool textFull;
        bool truncated;
        TruncationReason reason;
    };
    const Case cases[] = {
        {true, true, true, true, TruncationReason::timeout},
        {true, false, false, true, TruncationReason::timeout},
        {false, true, true, true, TruncationReason::maxNodes},
        {false, false, true, true, TruncationReason::maxText},
        {false, false, false, false, TruncationReason::completed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.timeSpent << c.nodesFull << c.textFull);
        Tree tree;
        tree.add(0, std::nullopt, "AXWindow");
        tree.add(1, 0);
        TreeWalkerConfig config;
        config.timeout = 1.0;
        config.maxNodes = c.nodesFull ? 0 : 10;
        tree.textFull = c.textFull;
        if (c.timeSpent) tree.clock.advance(1.0);  // elapsed == T counts as spent

        const TreeWalkResult result = tree.walk(config);
        EXPECT_EQ(result.truncated, c.truncated);
        EXPECT_EQ(result.reason, c.reason);
        // A limit reached at the start means no read at all.
        EXPECT_EQ(tree.reads.size(), c.truncated ? 0u : 2u);
    }
}

TEST(TreeWalkerTests, StopsAtTheTimeBudgetBeforeTheNextReadAndKeepsWhatItHas) {
    Tree tree;
    tree.add(0, std::nullopt, "AXWindow");
    tree.chain(0, 1, 10);
    tree.readCost = 0.1;
    TreeWalkerConfig config;
    config.timeout = 0.1;
    config.walkTimeoutOverride = 0.35;

    const TreeWalkResult result = tree.walk(config);
    // Reads start at 0, 0.1, 0.2 and 0.3; at 0.4 the time is spent.
    EXPECT_EQ(result.nodes.size(), 4u);
    EXPECT_EQ(tree.reads.size(), 4u);
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.reason, TruncationReason::timeout);

    // A text limit reached mid-walk ends it the same way.
    Tree text;
    text.add(0, std::nullopt, "AXWindow");
    text.chain(0, 1, 10);
    TreeWalker::Steps<int, int> steps{
        .identity = [](const int& element) { return element; },
        .elapsed = [] { return 0.0; },
        .textLimitReached = [&] { return text.reads.size() >= 2; },
        .read = [&](const int& element, std::int64_t depth, double, bool) -> std::optional<TreeNodeRead<int>> {
            text.reads.push_back({element, depth, 0, true});
            return TreeNodeRead<int>{AccessibilityTreeNode({.role = "AXGroup"}), text.children.at(element)};
        },
    };
    const TreeWalkResult cut = TreeWalker::walk(0, TreeWalkerConfig{}, MacTraversal{}, steps);
    EXPECT_EQ(cut.nodes.size(), 2u);
    EXPECT_EQ(cut.reason, TruncationReason::maxText);
}

TEST(TreeWalkerTests, GivesEachReadTheElementTimeoutCappedByTheTimeLeftButAtLeastOneMillisecond) {
    struct Case {
        double timeout;
        double elementTimeout;
        double elapsed;
        double expected;
    };
    const Case cases[] = {
        {0.25, 0.2, 0.0, 0.2},      // the element timeout
        {0.25, 0.2, 0.1, 0.15},     // the time left
        {0.25, 0.2, 0.2495, 0.001}, // never less than 1 ms
        {0.25, 0.01, 0.1, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.timeout << " " << c.elementTimeout << " " << c.elapsed);
        Tree tree;
        tree.add(0, std::nullopt, "AXWindow");
        tree.clock.advance(c.elapsed);
        TreeWalkerConfig config;
        config.timeout = c.timeout;
        config.elementTimeout = c.elementTimeout;
        tree.walk(config);
        ASSERT_EQ(tree.reads.size(), 1u);
        EXPECT_NEAR(tree.reads[0].timeout, c.expected, 1e-9);
    }
}

TEST(TreeWalkerTests, TheDepthLimitIsRaisedForEditorsAndCountsAgainFromEachWebArea) {
    struct Case {
        bool editor;
        std::int64_t maxDepth;
        std::uint8_t deepest;
    };
    const Case cases[] = {{false, 35, 34}, {true, 35, 39}, {true, 50, 49}, {false, 50, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.editor << " " << c.maxDepth);
        Tree tree;
        tree.add(0, std::nullopt, "AXWindow");
        tree.chain(0, 1, 80);
        TreeWalkerConfig config;
        config.maxDepth = c.maxDepth;
        const TreeWalkResult result = tree.walk(config, c.editor ? editorScene() : MacTraversal{});
        EXPECT_EQ(deepest(result), c.deepest);
        EXPECT_EQ(result.nodes.size(), c.deepest + 1u);
        // Skipping by depth is no truncation.
        EXPECT_FALSE(result.truncated);
    }

    // A web area 6 levels below the window: its content goes 35 levels further, to 41.
    Tree browser;
    browser.add(0, std::nullopt, "AXWindow");
    const int above = browser.chain(0, 1, 5);
    browser.add(6, above, "AXWebArea");
    browser.chain(6, 100, 80);
    const TreeWalkResult result = browser.walk(TreeWalkerConfig{});
    EXPECT_EQ(deepest(result), 41);
    EXPECT_EQ(result.nodes.size(), 42u);
}

TEST(TreeWalkerTests, NeverReadsBelowLevel255) {
    Tree tree;
    tree.add(0, std::nullopt, "AXWindow");
    tree.chain(0, 1, 300);
    TreeWalkerConfig config;
    config.maxDepth = 1000;
    const TreeWalkResult result = tree.walk(config);
    EXPECT_EQ(result.nodes.size(), 256u);
    EXPECT_EQ(deepest(result), 255);
    EXPECT_EQ(tree.reads.back().depth, 255);
}

// window -> web area -> a chain inside the page whose end holds a list at web depth `listWebDepth`,
// with two lines below it; the page has a last element after the chain. Returns the list's id.
int editorWindow(Tree& tree, int listWebDepth) {
    tree.add(0, std::nullopt, "AXWindow");
    tree.add(1, 0, "AXWebArea");
    const int end = tree.chain(1, 10, listWebDepth);  // web depths 0 .. listWebDepth - 1
    tree.add(500, end, "AXList");
    tree.add(501, 500, "AXStaticText");
    tree.add(502, 500, "AXStaticText");
    tree.add(600, 1, "AXButton");
    return 500;
}

TEST(TreeWalkerTests, OutsideTerminalModeAnEditorsTerminalListIsDroppedWithItsSubtree) {
    struct Case {
        bool editor;
        int listWebDepth;
        bool dropped;
    };
    const Case cases[] = {{true, 20, true}, {true, 19, false}, {false, 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.editor << " " << c.listWebDepth);
        Tree tree;
        const int list = editorWindow(tree, c.listWebDepth);
        const TreeWalkResult result = tree.walk(TreeWalkerConfig{}, c.editor ? editorScene() : MacTraversal{});
        const auto texts = Tree::texts(result);
        const bool listed = std::find(texts.begin(), texts.end(), "element " + std::to_string(list)) != texts.end();
        const bool linesListed = std::find(texts.begin(), texts.end(), "element 501") != texts.end();
        EXPECT_EQ(listed, !c.dropped);
        EXPECT_EQ(linesListed, !c.dropped);
        EXPECT_EQ(texts.back(), "element 600");  // the rest of the page is still walked
        EXPECT_FALSE(result.truncated);
        EXPECT_EQ(result.reason, TruncationReason::completed);
    }

    // A list at web depth 20 outside any web area is no terminal.
    Tree plain;
    plain.add(0, std::nullopt, "AXWindow");
    plain.add(500, plain.chain(0, 1, 20), "AXList");
    plain.add(501, 500, "AXStaticText");
    EXPECT_EQ(plain.walk(TreeWalkerConfig{}, editorScene()).nodes.size(), 23u);
}

TEST(TreeWalkerTests, InTerminalModeOnlyTheTerminalsSubtreeKeepsTexts) {
    Tree tree;
    editorWindow(tree, 20);
    const TreeWalkResult result = tree.walk(TreeWalkerConfig{}, editorScene("Terminal - zsh"));

    ASSERT_EQ(result.nodes.size(), 2u + 20u + 3u + 1u);
    for (const auto& node : result.nodes) {
        const bool insideTerminal = node.role == "AXStaticText";
        SCOPED_TRACE(node.role);
        EXPECT_EQ(node.text.empty(), !insideTerminal);
        EXPECT_EQ(node.title.has_value(), insideTerminal);
        EXPECT_EQ(node.description.has_value(), insideTerminal);
        EXPECT_EQ(node.value.has_value(), insideTerminal);
    }
    for (const Tree::Read& read : tree.reads)
        EXPECT_EQ(read.includeTexts, read.element == 501 || read.element == 502) << read.element;
}

TEST(TreeWalkerTests, TellsLayerElementsApartByTheObjectTheyName) {
    // The walk over layer elements: a handle obtained separately for an element already seen is the
    // same element, and a different element with the same attributes is not.
    Platform::ScriptedAccessibility layer;
    const auto application = layer.addApplication(501, "Browser");
    const auto window = layer.addElement(application, {{"AXRole", std::string("AXWindow")}}, "window");
    const auto first = layer.addElement(window, {{"AXRole", std::string("AXGroup")}}, "first");
    layer.addElement(window, {{"AXRole", std::string("AXGroup")}}, "second");
    layer.addElement(first, {{"AXRole", std::string("AXStaticText")}}, "text");

    using Element = Platform::AccessibilityElement;
    std::vector<std::string> read;
    const TreeWalker::Steps<Element, Element> steps{
        .identity = [](const Element& element) { return element; },
        .elapsed = [] { return 0.0; },
        .textLimitReached = [] { return false; },
        .read = [&](const Element& element, std::int64_t depth, double timeout,
                    bool) -> std::optional<TreeNodeRead<Element>> {
            layer.setMessagingTimeout(element, timeout);
            const auto role = layer.value(element, Platform::AccessibilityAttribute::role);
            if (!role) return std::nullopt;
            read.push_back(element.path());
            auto children = std::get<std::vector<Element>>(
                *layer.value(element, Platform::AccessibilityAttribute::children));
            // Every element also points back at the text, through a handle of its own.
            if (element.path() != "text") children.push_back(*layer.element("text"));
            return TreeNodeRead<Element>{
                AccessibilityTreeNode({.role = std::get<std::string>(*role), .text = element.path(),
                                       .depth = static_cast<std::uint8_t>(depth)}),
                std::move(children)};
        },
    };
    const TreeWalkResult result = TreeWalker::walk(window, TreeWalkerConfig{}, MacTraversal{}, steps);
    EXPECT_EQ(Tree::texts(result), (std::vector<std::string>{"window", "first", "text", "second"}));
    EXPECT_EQ(read, (std::vector<std::string>{"window", "first", "text", "second"}));
    EXPECT_FALSE(result.truncated);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
