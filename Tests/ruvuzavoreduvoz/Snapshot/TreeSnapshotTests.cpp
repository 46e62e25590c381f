#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/JsonTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"
#include "ruvuzavoreduvoz/Events/UiEvent.hpp"

namespace ruvuzavoreduvoz {
namespace {
using testing::keysOf;
using testing::sameFailureOnBothPaths;
using testing::sameOnBothPaths;

AccessibilityTreeNode node(std::string text, std::uint8_t depth, std::optional<bool> onScreen = std::nullopt) {
    return AccessibilityTreeNode({.role = "AXStaticText", .text = std::move(text), .depth = depth, .onScreen = onScreen});
}

TreeSnapshot::Parameters parameters(std::vector<AccessibilityTreeNode> nodes, bool truncated = false) {
    return {
        .timestamp = Platform::Instant(726000000.123456789),
        .appName = "Browser",
        .appID = "com.example.browser",
        .windowTitle = "Recorded title",
        .windowID = "12345",
        .nodes = std::move(nodes),
        .browserURL = std::nullopt,
        .documentPath = std::nullopt,
        .appVersion = std::nullopt,
        .executable = std::nullopt,
        .focusedNode = std::nullopt,
        .truncated = truncated,
        .walkDurationMS = 12.5,
        .sourceWindowTitle = std::nullopt,
    };
}

TreeSnapshot treeSnapshotRoundTrip(const TreeSnapshot& snapshot) {
    return TreeSnapshot::fromJson(Platform::Json::parse(Platform::Json::dump(snapshot.toJson())));
}

TEST(TreeSnapshotTests, EmptySnapshotDerivations) {
    TreeSnapshot snapshot(parameters({}));
    EXPECT_EQ(snapshot.textContent, "");
    EXPECT_EQ(snapshot.contentHash, 0x30406ea523c53defULL);
    EXPECT_EQ(snapshot.simhash, 0u);
    EXPECT_EQ(snapshot.nodeCount, 0);
    EXPECT_EQ(snapshot.maxDepthReached, 0);
    EXPECT_EQ(snapshot.truncationReason, TruncationReason::completed);
    EXPECT_FALSE(snapshot.retainedWorkPending);
    EXPECT_FALSE(snapshot.windowBounds.has_value());
    EXPECT_FALSE(snapshot.players.has_value());
}

TEST(TreeSnapshotTests, TextJoinsVisibleNonEmptyNodesAndCountsAll) {
    TreeSnapshot snapshot(parameters(
        {node("a", 1, true), node("", 2, true), node("hidden", 9, false), node("b\nc", 3), node("d", 4, true)}, true));
    EXPECT_EQ(snapshot.textContent, "a\nb\nc\nd");
    EXPECT_EQ(snapshot.contentHash, TreeSnapshot::computeHash("a\nb\nc\nd"));
    EXPECT_EQ(snapshot.simhash, TreeSnapshot::computeSimhash("a\nb\nc\nd"));
    EXPECT_EQ(snapshot.nodeCount, 5);
    EXPECT_EQ(snapshot.maxDepthReached, 9);
    EXPECT_EQ(snapshot.truncationReason, TruncationReason::timeout);
    EXPECT_EQ(snapshot.semanticNodes, snapshot.nodes);
}

TEST(TreeSnapshotTests, FullSnapshotRoundTripsExactly) {
    auto p = parameters({node("a", 1, true), node("b", 2)});
    p.browserURL = "https://example.org/watch?v=1";
    p.documentPath = "/home/user/doc.txt";
    p.appVersion = "1.2";
    p.executable = "/usr/bin/browser";
    p.focusedNode = 1;
    p.sourceWindowTitle = "Own title";
    TreeSnapshot snapshot(std::move(p));
    snapshot.contentHash = 0xFFFFFFFFFFFFFFFFULL;
    snapshot.simhash = (1ULL << 53) + 1;
    snapshot.truncationReason = TruncationReason::maxText;
    snapshot.retainedWorkPending = true;
    snapshot.windowBounds = NodeBounds{0, 0, 0.5f, 1};
    snapshot.players = PlayerInspection{{Player{Player::Family::youtube, Player::State::playing,
                                                Player::Surface::page, 0, 2, "youtube\n\n", PlaybackPosition{65, 600, false}}},
                                        false};

    const auto json = snapshot.toJson();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"timestamp", "appName", "appID", "appVersion", "executable",
                                                   "windowTitle", "windowID", "browserURL", "documentPath", "nodes",
                                                   "focusedNode", "truncated", "walkDurationMS", "textContent",
                                                   "contentHash", "simhash", "nodeCount", "maxDepthReached",
                                                   "truncationReason", "retainedWorkPending", "windowBounds",
                                                   "sourceWindowTitle", "players"}));
    const std::string text = Platform::Json::dump(json);
    EXPECT_NE(text.find("\"contentHash\":18446744073709551615"), std::string::npos);
    EXPECT_NE(text.find("\"simhash\":9007199254740993"), std::string::npos);

    const auto back = treeSnapshotRoundTrip(snapshot);
    EXPECT_EQ(back, snapshot);
    EXPECT_EQ(back.timestamp.secondsSinceReference, 726000000.123456789);
    EXPECT_EQ(back.contentHash, 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(back.simhash, (1ULL << 53) + 1);
    EXPECT_TRUE(sameOnBothPaths(snapshot));
    snapshot.semanticNodes = {node("c", 3, false)};
    EXPECT_TRUE(sameOnBothPaths(snapshot));
}

TEST(TreeSnapshotTests, SemanticNodesAreWrittenOnlyWhenTheyDiffer) {
    TreeSnapshot snapshot(parameters({node("a", 1)}));
    EXPECT_FALSE(snapshot.toJson().contains("semanticNodes"));
    EXPECT_EQ(treeSnapshotRoundTrip(snapshot).semanticNodes, snapshot.nodes);

    snapshot.semanticNodes.clear();
    const auto json = snapshot.toJson();
    ASSERT_TRUE(json.contains("semanticNodes"));
    EXPECT_TRUE(json["semanticNodes"].empty());
    const auto back = treeSnapshotRoundTrip(snapshot);
    EXPECT_TRUE(back.semanticNodes.empty());
    EXPECT_EQ(back.nodes.size(), 1u);
}

// Semantic nodes that are the snapshot's own nodes stay its own through copies and moves, and
// nodes set apart stay as set.
TEST(TreeSnapshotTests, SemanticNodesFollowTheirOwnSnapshotsNodes) {
    const TreeSnapshot original(parameters({node("a", 1)}));
    TreeSnapshot copy = original;
    copy.nodes.push_back(node("b", 2));
    EXPECT_EQ(copy.semanticNodes, copy.nodes);
    EXPECT_EQ(original.semanticNodes, original.nodes);
    EXPECT_EQ(original.semanticNodes.size(), 1u);

    std::vector<TreeSnapshot> many;
    for (int i = 0; i < 9; ++i) many.push_back(copy);  // moved as the vector grows
    EXPECT_EQ(many.front().semanticNodes.size(), 2u);
    many.front().nodes.clear();
    EXPECT_TRUE(many.front().semanticNodes.empty());
    EXPECT_EQ(many.back().semanticNodes, many.back().nodes);

    TreeSnapshot assigned;
    assigned = copy;
    assigned.nodes.pop_back();
    EXPECT_EQ(assigned.semanticNodes, assigned.nodes);
    EXPECT_EQ(copy.semanticNodes.size(), 2u);

    TreeSnapshot apart = original;
    apart.semanticNodes = {node("c", 3)};
    TreeSnapshot apartCopy = apart;
    apartCopy.nodes.clear();
    ASSERT_EQ(apartCopy.semanticNodes.size(), 1u);
    EXPECT_EQ(apartCopy.semanticNodes[0].text, "c");
    EXPECT_TRUE(apartCopy.toJson().contains("semanticNodes"));

    // Equal nodes set apart compare and write as the snapshot's own.
    TreeSnapshot same = original;
    same.semanticNodes = original.nodes;
    EXPECT_EQ(same, original);
    EXPECT_FALSE(same.toJson().contains("semanticNodes"));
    EXPECT_TRUE(sameOnBothPaths(apart));
}

TEST(TreeSnapshotTests, ReadingFailsOnMissingOrMistypedValues) {
    const auto base = TreeSnapshot(parameters({node("a", 1)})).toJson();
    for (const char* key : {"timestamp", "appName", "appID", "windowTitle", "windowID", "nodes", "truncated",
                            "walkDurationMS", "textContent", "contentHash", "simhash", "nodeCount",
                            "maxDepthReached", "truncationReason", "retainedWorkPending"}) {
        auto json = base;
        json.erase(key);
        EXPECT_THROW(TreeSnapshot::fromJson(json), Platform::DecodingError) << key;
        EXPECT_TRUE(sameFailureOnBothPaths<TreeSnapshot>(json)) << key;
    }
    struct Bad {
        const char* key;
        nlohmann::json value;
    };
    const Bad bad[] = {
        {"contentHash", -1},
        {"contentHash", 1.5},
        {"simhash", "12"},
        {"truncationReason", "Timeout"},
        {"truncationReason", "maxNodes"},
        {"nodes", nlohmann::json::array({{{"role", "AXButton"}}})},
        {"windowBounds", {{"left", 0}}},
        {"players", {{"players", nlohmann::json::array()}}},
        {"focusedNode", 0.5},
    };
    for (const auto& b : bad) {
        auto json = base;
        json[b.key] = b.value;
        EXPECT_THROW(TreeSnapshot::fromJson(json), Platform::DecodingError) << b.key << " " << b.value;
        EXPECT_TRUE(sameFailureOnBothPaths<TreeSnapshot>(json)) << b.key << " " << b.value;
    }
}

TEST(TreeSnapshotTests, AFailureInsideANodeNamesWhereItIs) {
    TreeSnapshot snapshot(parameters({node("a", 1), node("b", 2)}));
    snapshot.nodes[1].bounds = NodeBounds{0, 0, 1, 1};
    snapshot.semanticNodes.clear();
    const auto base = snapshot.toJson();
    struct Case {
        std::function<void(nlohmann::json&)> damage;
        Platform::DecodingError::Kind kind;
        const char* path;
    };
    const Case cases[] = {
        {[](auto& j) { j["nodes"][1]["depth"] = 256; }, Platform::DecodingError::Kind::dataCorrupted, "nodes[1].depth"},
        {[](auto& j) { j["nodes"][1].erase("text"); }, Platform::DecodingError::Kind::keyNotFound, "nodes[1].text"},
        {[](auto& j) { j["nodes"][0]["role"] = nullptr; }, Platform::DecodingError::Kind::valueNotFound, "nodes[0].role"},
        {[](auto& j) { j["nodes"][1]["bounds"].erase("width"); }, Platform::DecodingError::Kind::keyNotFound,
         "nodes[1].bounds.width"},
        {[](auto& j) { j["nodes"][1]["bounds"]["top"] = "0"; }, Platform::DecodingError::Kind::typeMismatch,
         "nodes[1].bounds.top"},
        {[](auto& j) { j["nodes"][1]["semantic_dom_classes"] = {"a", 2}; }, Platform::DecodingError::Kind::typeMismatch,
         "nodes[1].semantic_dom_classes[1]"},
        {[](auto& j) { j["nodes"][1]["semantic_dom_classes"] = nullptr; }, Platform::DecodingError::Kind::valueNotFound,
         "nodes[1].semantic_dom_classes"},
        {[](auto& j) { j["nodes"][0]["lines"] = {{{"char_start", 0}, {"char_count", -1}, {"bounds", j["nodes"][1]["bounds"]}}}; },
         Platform::DecodingError::Kind::dataCorrupted, "nodes[0].lines[0].char_count"},
        {[](auto& j) { j["nodes"][0] = 5; }, Platform::DecodingError::Kind::typeMismatch, "nodes[0]"},
        {[](auto& j) { j["nodes"] = "none"; }, Platform::DecodingError::Kind::typeMismatch, "nodes"},
        {[](auto& j) { j["semanticNodes"] = nlohmann::json::array({j["nodes"][0]}), j["semanticNodes"][0]["role"] = 1; }, Platform::DecodingError::Kind::typeMismatch,
         "semanticNodes[0].role"},
    };
    for (const auto& c : cases) {
        auto json = base;
        c.damage(json);
        EXPECT_TRUE(sameFailureOnBothPaths<TreeSnapshot>(json)) << c.path;
        try {
            TreeSnapshot::fromJson(json);
            ADD_FAILURE() << c.path << " read";
        } catch (const Platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.path;
            EXPECT_EQ(error.codingPath(), c.path);
        }
    }
}

TEST(TreeSnapshotTests, ReadingTakesDerivedValuesAsStored) {
    auto json = TreeSnapshot(parameters({node("a", 1)}, true)).toJson();
    json["textContent"] = "something else";
    json["nodeCount"] = 99;
    json["truncationReason"] = "max_nodes";
    const auto back = TreeSnapshot::fromJson(json);
    EXPECT_EQ(back.textContent, "something else");
    EXPECT_EQ(back.nodeCount, 99);
    EXPECT_EQ(back.truncationReason, TruncationReason::maxNodes);
    EXPECT_TRUE(back.truncated);
}

TEST(TreeSnapshotTests, StoredIndicesOutsideTheNodesAreDropped) {
    TreeSnapshot snapshot(parameters({node("a", 0), node("b", 1), node("c", 1)}));
    const auto player = [](std::int64_t root, std::int64_t end) {
        return Player{Player::Family::generic, Player::State::unknown, Player::Surface::page, root, end, "id", {}};
    };
    snapshot.players = PlayerInspection{{player(0, 3), player(1, 2), player(-1, 2), player(2, 4), player(2, 2),
                                         player(2, 1), player(std::numeric_limits<std::int64_t>::max(), 1)},
                                        true};
    for (std::int64_t focused : {std::int64_t{-1}, std::int64_t{3}, std::numeric_limits<std::int64_t>::min()}) {
        snapshot.focusedNode = focused;
        const auto back = treeSnapshotRoundTrip(snapshot);
        EXPECT_FALSE(back.focusedNode.has_value()) << focused;
        EXPECT_EQ(back.players, (PlayerInspection{{player(0, 3), player(1, 2)}, true}));
    }
    snapshot.focusedNode = 2;
    EXPECT_EQ(treeSnapshotRoundTrip(snapshot).focusedNode, 2);
}

TEST(TreeSnapshotTests, EqualityUsesCanonicalEquivalence) {
    auto p = parameters({node("caf\u00E9", 0)});
    p.windowTitle = "R\u00E9sum\u00E9";
    TreeSnapshot precomposed(p);
    p.nodes = {node("cafe\u0301", 0)};
    p.windowTitle = "Re\u0301sume\u0301";
    TreeSnapshot decomposed(p);
    // The fingerprints are over the bytes, so they differ; align them to compare the rest.
    decomposed.textContent = precomposed.textContent;
    decomposed.contentHash = precomposed.contentHash;
    decomposed.simhash = precomposed.simhash;
    EXPECT_EQ(precomposed, decomposed);
    decomposed.walkDurationMS += 1;
    EXPECT_NE(precomposed, decomposed);
}

TEST(TreeSnapshotTests, ContainsMatchesTheEventsWindow) {
    auto p = parameters({});
    TreeSnapshot plain(p);
    p.sourceWindowTitle = "Own title";
    TreeSnapshot withSource(p);

    const auto event = [](std::optional<std::string> appID, std::optional<std::string> title,
                          std::optional<std::string> windowID) {
        return UiEvent({.timestamp = Platform::Instant(0),
                        .data = EventData(EventType::windowFocus, std::nullopt, std::nullopt, std::nullopt),
                        .appID = std::move(appID),
                        .windowTitle = std::move(title),
                        .windowID = std::move(windowID)});
    };
    struct Case {
        const char* name;
        const TreeSnapshot& snapshot;
        UiEvent event;
        bool expected;
    };
    const Case cases[] = {
        {"all match", plain, event("com.example.browser", "Recorded title", "12345"), true},
        {"no window id", plain, event("com.example.browser", "Recorded title", std::nullopt), true},
        {"other window id", plain, event("com.example.browser", "Recorded title", "1"), false},
        {"no app id", plain, event(std::nullopt, "Recorded title", std::nullopt), false},
        {"other app", plain, event("com.other", "Recorded title", std::nullopt), false},
        {"no title", plain, event("com.example.browser", std::nullopt, std::nullopt), false},
        {"source title wins", withSource, event("com.example.browser", "Own title", "12345"), true},
        {"recorded title ignored", withSource, event("com.example.browser", "Recorded title", "12345"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.snapshot.contains(c.event), c.expected) << c.name;
}

TEST(TreeSnapshotTests, WritingANonFiniteValueFails) {
    TreeSnapshot snapshot(parameters({node("a", 1)}));
    snapshot.walkDurationMS = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(snapshot.toJson(), Platform::EncodingError);
    snapshot.walkDurationMS = 1;
    snapshot.players = PlayerInspection{{Player{Player::Family::plyr, Player::State::paused, Player::Surface::embedded,
                                                0, 1, "p", PlaybackPosition{std::numeric_limits<double>::infinity(), 1, {}}}},
                                        false};
    EXPECT_THROW(snapshot.toJson(), Platform::EncodingError);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
