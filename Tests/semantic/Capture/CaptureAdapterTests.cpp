// Tests spell out only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"
#include "semantic/Capture/CaptureAdapter.hpp"
#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Tree/TreeBuildError.hpp"

using namespace semantic;

namespace {

constexpr TreeBudget runtimeBudget{.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000};

CapturedAccessibilityNode captured(std::string role, std::uint8_t depth, std::string text = {}) {
    CapturedAccessibilityNode node;
    node.role = std::move(role);
    node.depth = depth;
    node.text = std::move(text);
    return node;
}

std::vector<std::optional<std::uint32_t>> parents(const SemanticTree& tree) {
    std::vector<std::optional<std::uint32_t>> result;
    for (NodeId id : tree.allNodes()) {
        auto parent = tree.parent(id);
        result.push_back(parent ? std::optional(parent->rawValue) : std::nullopt);
    }
    return result;
}

}  // namespace

TEST(CaptureAdapter, DepthTableAttachesNodesAndCountsGaps) {
    using P = std::vector<std::optional<std::uint32_t>>;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> input;  // role, depth
        P parents;                                       // of the retained nodes
        std::int64_t gaps;
    };
    const std::vector<Case> cases = {
        {"siblings and a grandchild", {{"R", 0}, {"A", 1}, {"B", 1}, {"C", 2}}, P{std::nullopt, 0, 0, 2}, 0},
        {"jump of two levels", {{"R", 0}, {"C", 2}}, P{std::nullopt, 0}, 1},
        {"blank-role parent dropped", {{"R", 0}, {" ", 1}, {"C", 2}}, P{std::nullopt, 0}, 1},
        {"blank-role sibling dropped", {{"R", 0}, {"A", 1}, {"\n", 1}, {"C", 2}}, P{std::nullopt, 0, 1}, 0},
        {"skipped level filled later", {{"R", 0}, {"C", 3}, {"D", 2}, {"E", 3}}, P{std::nullopt, 0, 0, 2}, 2},
        {"several roots", {{"R", 0}, {"A", 1}, {"S", 0}, {"B", 1}}, P{std::nullopt, 0, std::nullopt, 2}, 0},
        {"no root at all", {{"A", 2}, {"B", 3}}, P{std::nullopt, 0}, 1},
    };
    for (const Case& c : cases) {
        std::vector<CapturedAccessibilityNode> input;
        for (const auto& [role, depth] : c.input) input.push_back(captured(role, static_cast<std::uint8_t>(depth)));
        AdaptedSemanticTree adapted = adaptCapturedAccessibilityTree(input, runtimeBudget);
        EXPECT_EQ(parents(adapted.tree), c.parents) << c.name;
        EXPECT_EQ(adapted.stats.depthGapNodes, c.gaps) << c.name;
        EXPECT_EQ(adapted.stats.inputNodes, static_cast<std::int64_t>(c.input.size())) << c.name;
        EXPECT_EQ(adapted.stats.retainedNodes, static_cast<std::int64_t>(c.parents.size())) << c.name;
    }
}

TEST(CaptureAdapter, EmptyInputGivesEmptyTreeAndZeroCounters) {
    AdaptedSemanticTree adapted = adaptCapturedAccessibilityTree({}, runtimeBudget);
    EXPECT_TRUE(adapted.tree.isEmpty());
    EXPECT_EQ(adapted.stats, CaptureAdapterStats{});
}

TEST(CaptureAdapter, CleansAttributesAndSplitsClasses) {
    CapturedAccessibilityNode node = captured("  AXGroup\n", 0, "  hello  ");
    node.className = "one  two\tthree";
    node.subrole = " ";
    node.automationID = "main";
    node.helpText = "\t";
    node.roleDescription = "group";
    node.value = "v";
    node.url = "https://a.test/";
    node.domIdentifier = "";
    CapturedAccessibilityNode spaces = captured("AXStaticText", 1, "   ");
    CapturedAccessibilityNode many = captured("AXRow", 1);
    for (int i = 0; i < 40; ++i) many.className = many.className.value_or("") + "c" + std::to_string(i) + " ";

    AdaptedSemanticTree adapted = adaptCapturedAccessibilityTree({node, spaces, many}, runtimeBudget);
    const SemanticTree& tree = adapted.tree;
    NodeId first(0);
    EXPECT_EQ(tree.role(first), "AXGroup");
    EXPECT_EQ(tree.text(first), "  hello  ");
    EXPECT_EQ(tree.subrole(first), std::nullopt);
    EXPECT_EQ(tree.description(first), "group");
    EXPECT_EQ(tree.identifier(first), "main");
    EXPECT_EQ(tree.domIdentifier(first), std::nullopt);
    EXPECT_EQ(tree.value(first), "v");
    EXPECT_EQ(tree.url(first), "https://a.test/");
    EXPECT_EQ(tree.title(first), std::nullopt);
    EXPECT_EQ(tree.classes(first), (std::vector<std::string_view>{"one", "two", "three"}));
    EXPECT_EQ(tree.text(NodeId(1)), std::nullopt);

    auto kept = tree.classes(NodeId(2));
    ASSERT_EQ(kept.size(), 32u);
    EXPECT_EQ(kept.front(), "c0");
    EXPECT_EQ(kept.back(), "c31");

    const CaptureAdapterStats& stats = adapted.stats;
    EXPECT_EQ(stats.classOverflowNodes, 1);
    EXPECT_EQ(stats.classNodes, 2);
    EXPECT_EQ(stats.identifierNodes, 1);
    EXPECT_EQ(stats.subroleNodes, 0);
    EXPECT_EQ(stats.valueNodes, 1);
}

TEST(CaptureAdapter, SplitsClassNamesAtEveryWhiteSpaceCharacter) {
    struct Case {
        const char* className;
        std::vector<std::string_view> classes;
    };
    const std::vector<Case> cases = {
        {"a\r\nb\fc\vd", {"a", "b", "c", "d"}},
        {"  lead trail  ", {"lead", "trail"}},
        {"x\u00a0y\u3000z\u2028w", {"x", "y", "z", "w"}},
        {"\u00e9t\u00e9 hiver", {"\u00e9t\u00e9", "hiver"}},
        {"a\u200bb", {"a\u200bb"}},  // a zero-width space is not white space
        {" \t ", {}},
    };
    for (const Case& c : cases) {
        CapturedAccessibilityNode node = captured("AXGroup", 0);
        node.className = c.className;
        EXPECT_EQ(adaptCapturedAccessibilityTree({node}, runtimeBudget).tree.classes(NodeId(0)), c.classes)
            << c.className;
    }
}

TEST(CaptureAdapter, SuppressesContentOfNodesKnownOffScreen) {
    CapturedAccessibilityNode hidden = captured("AXGroup", 0, "abc");
    hidden.onScreen = false;
    hidden.bounds = NodeBounds{.left = 0, .top = 2, .width = 1, .height = 1};
    hidden.helpText = "\u00e9";  // two bytes
    hidden.value = "   ";        // blank: counts nothing
    hidden.className = "k";
    hidden.automationID = "id";
    hidden.url = "https://a.test/";

    CapturedAccessibilityNode emptyHidden = captured("AXGroup", 1);
    emptyHidden.onScreen = false;
    emptyHidden.offscreenGeometry = true;

    CapturedAccessibilityNode undecided = captured("AXGroup", 1, "kept");
    undecided.onScreen = false;  // no bounds, no off-screen geometry: not suppressed

    AdaptedSemanticTree adapted = adaptCapturedAccessibilityTree({hidden, emptyHidden, undecided}, runtimeBudget);
    const SemanticTree& tree = adapted.tree;
    EXPECT_EQ(tree.text(NodeId(0)), std::nullopt);
    EXPECT_EQ(tree.description(NodeId(0)), std::nullopt);
    EXPECT_EQ(tree.value(NodeId(0)), std::nullopt);
    EXPECT_EQ(tree.classes(NodeId(0)), (std::vector<std::string_view>{"k"}));
    EXPECT_EQ(tree.identifier(NodeId(0)), "id");
    EXPECT_EQ(tree.url(NodeId(0)), "https://a.test/");
    EXPECT_EQ(tree.bounds(NodeId(0)), hidden.bounds);
    EXPECT_EQ(tree.flags(NodeId(0)), CapturedNodeFlags::onScreenKnown);
    EXPECT_EQ(tree.text(NodeId(2)), "kept");

    EXPECT_EQ(adapted.stats.knownOffscreenNodes, 2);
    EXPECT_EQ(adapted.stats.suppressedOffscreenContentNodes, 1);
    EXPECT_EQ(adapted.stats.suppressedOffscreenContentBytes, 5);
}

TEST(CaptureAdapter, PacksStateFlags) {
    struct Case {
        std::optional<bool> onScreen, enabled, focused, selected, expanded, password, focusable;
        std::uint16_t flags;
    };
    const std::vector<Case> cases = {
        {true, true, true, {}, {}, {}, {}, 15},
        {{}, {}, {}, true, {}, {}, {}, 16},
        {false, false, false, false, false, false, false, 1},
        {{}, {}, {}, {}, true, true, true, 32 + 64 + 128},
        {{}, {}, {}, {}, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        CapturedAccessibilityNode node = captured("AXButton", 0);
        node.onScreen = c.onScreen;
        node.isEnabled = c.enabled;
        node.isFocused = c.focused;
        node.isSelected = c.selected;
        node.isExpanded = c.expanded;
        node.isPassword = c.password;
        node.isKeyboardFocusable = c.focusable;
        EXPECT_EQ(adaptCapturedAccessibilityTree({node}, runtimeBudget).tree.flags(NodeId(0)), c.flags);
    }
}

TEST(CaptureAdapter, FailsWholeWithTheBuildersError) {
    std::vector<CapturedAccessibilityNode> nodes(5000, captured("AXGroup", 1, "x"));
    nodes.front().depth = 0;
    EXPECT_EQ(adaptCapturedAccessibilityTree(nodes, runtimeBudget).tree.count(), 5000u);
    nodes.push_back(captured("AXGroup", 1));
    try {
        adaptCapturedAccessibilityTree(nodes, runtimeBudget);
        FAIL() << "5001 nodes were accepted";
    } catch (const TreeBuildError& error) {
        EXPECT_EQ(error, TreeBuildError::nodeBudgetExceeded(5000));
    }

    std::vector<CapturedAccessibilityNode> wordy{captured("AXGroup", 0, std::string(20, 'x'))};
    EXPECT_THROW(adaptCapturedAccessibilityTree(wordy, {.maxNodes = 5, .maxStringBytes = 16, .maxClasses = 5}),
                 TreeBuildError);
}

TEST(CapturedAccessibilityNode, JsonRoundTripAndDefaults) {
    namespace Json = ::Platform::Json;
    CapturedAccessibilityNode minimal = CapturedAccessibilityNode::fromJson(Json::parse(R"({"role":"AXGroup"})"));
    EXPECT_EQ(minimal, captured("AXGroup", 0));
    EXPECT_EQ(Json::dump(minimal.toJson()), R"({"depth":0,"offscreen_geometry":false,"role":"AXGroup","text":""})");

    CapturedAccessibilityNode full = captured("AXLink", 3, "Open");
    full.bounds = NodeBounds{.left = 0.5f, .top = 0.25f, .width = 0.125f, .height = 1};
    full.onScreen = true;
    full.offscreenGeometry = true;
    full.automationID = "a";
    full.domIdentifier = "d";
    full.className = "c1 c2";
    full.value = "";
    full.helpText = "h";
    full.url = "https://a.test/";
    full.placeholder = "p";
    full.roleDescription = "link";
    full.subrole = "s";
    full.isEnabled = true;
    full.isFocused = false;
    full.isSelected = true;
    full.isExpanded = false;
    full.isPassword = false;
    full.isKeyboardFocusable = true;
    nlohmann::json json = full.toJson();
    EXPECT_EQ(json.size(), 21u);
    EXPECT_EQ(json["automation_id"], "a");
    EXPECT_EQ(json["is_keyboard_focusable"], true);
    EXPECT_EQ(CapturedAccessibilityNode::fromJson(Json::parse(Json::dump(json))), full);

    // Null reads as absent; unknown members are ignored.
    CapturedAccessibilityNode nulls =
        CapturedAccessibilityNode::fromJson(Json::parse(R"({"role":"R","value":null,"on_screen":null,"extra":1})"));
    EXPECT_EQ(nulls, captured("R", 0));

    for (const char* bad : {R"({"text":"no role"})", R"({"role":"R","depth":256})", R"({"role":"R","depth":-1})",
                            R"({"role":"R","is_enabled":"yes"})", R"({"role":7})"}) {
        EXPECT_THROW(CapturedAccessibilityNode::fromJson(Json::parse(bad)), ::Platform::DecodingError) << bad;
    }
}
