#include "ruvuzavoreduvoz/Players/PlaybackControls.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;
namespace Controls = PlaybackControls;
using Family = Player::Family;

struct NodeSpec {
    std::string role;
    std::string text;
    std::uint8_t depth = 0;
    std::vector<std::string> classes{};
    std::optional<std::string> title{};
    std::optional<std::string> domIdentifier{};
};

AccessibilityTreeNode node(const NodeSpec& spec) {
    AccessibilityTreeNode result;
    result.role = spec.role;
    result.text = spec.text;
    result.depth = spec.depth;
    result.domClasses = spec.classes;
    result.title = spec.title;
    result.domIdentifier = spec.domIdentifier;
    return result;
}

std::vector<AccessibilityTreeNode> tree(std::initializer_list<NodeSpec> specs) {
    std::vector<AccessibilityTreeNode> nodes;
    for (const NodeSpec& spec : specs) nodes.push_back(node(spec));
    return nodes;
}

TEST(PlaybackControls, Seconds) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"4:05", 245},
        {"1:02:03", 3723},
        {"75:10", 4510},
        {" \u00a04:05\n", 245},
        {"0:00", 0},
        {"1:60", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"12", std::nullopt},
        {"1::3", std::nullopt},
        {"1: 05", std::nullopt},
        {"\u0661:\u0660\u0665", std::nullopt},  // Arabic-Indic digits
        {"-1:05", std::nullopt},
        {"000000000000000000000000000001:05", 65},
        {"1:0000000000000000000000000000059", 119},
        {"999999999999999:59:59", 3599999999999999999.0},
        {"9999999999999999:00", std::nullopt},  // too many digits to read
        {"999999999999999999999999:00", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Controls::seconds(text), expected) << text;
}

TEST(PlaybackControls, YoutubeClock) {
    using Pair = std::pair<double, double>;
    const std::pair<const char*, std::optional<Pair>> cases[] = {
        {"1 Minute 5 Seconds of 10 Minutes 0 Seconds", Pair{65, 600}},
        {"1 Hour 2 Minutes 3 Seconds of 2 Hours 0 Minutes 0 Seconds", Pair{3723, 7200}},
        {"61 Minutes 0 Seconds of 70 Minutes 0 Seconds", Pair{3660, 4200}},
        {"1 Hour 61 Minutes 0 Seconds of 2 Hours 0 Minutes 0 Seconds", std::nullopt},
        {"5 Seconds of 10 Seconds", std::nullopt},
        {"1 Minute 60 Seconds of 10 Minutes 0 Seconds", std::nullopt},
        {"1234567 Minutes 0 Seconds of 10 Minutes 0 Seconds", std::nullopt},
        {"1 Minute  5 Seconds of 10 Minutes 0 Seconds", std::nullopt},
        {"1 minute 5 seconds of 10 minutes 0 seconds", std::nullopt},
        {"1 Minute 5 Seconds of 10 Minutes 0 Seconds of 3 Minutes 0 Seconds", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Controls::youtubeClock(text), expected) << text;
}

TEST(PlaybackControls, PlaybackControlRecognition) {
    const std::pair<NodeSpec, bool> cases[] = {
        {{"AXButton", "Pause"}, true},
        {{"AXButton", "", 0, {}, "Play (k)"}, true},
        {{"AXCheckBox", "播放"}, true},
        {{"AXCheckBox", "Replay"}, false},
        {{"AXButton", "Replay"}, false},
        {{"AXGroup", "", 0, {"art-icon-play"}}, true},
        {{"AXGroup", "Play"}, false},
        {{"AXStaticText", "Play"}, false},
    };
    for (const auto& [spec, expected] : cases)
        EXPECT_EQ(Controls::isPlaybackControl(node(spec)), expected) << spec.role << " " << spec.text;
}

TEST(PlaybackControls, PauseStates) {
    using States = std::set<bool>;
    EXPECT_EQ(Controls::pauseStates(tree({{"AXButton", "Pause"}}), Family::youtube), States{false});
    EXPECT_EQ(Controls::pauseStates(tree({{"AXButton", "Replay"}}), Family::youtube), States{true});
    EXPECT_EQ(Controls::pauseStates(tree({{"AXCheckBox", "Replay"}}), Family::youtube), States{});
    EXPECT_EQ(Controls::pauseStates(tree({{"AXGroup", "", 0, {"art-icon-play"}}}), Family::artplayer), States{});
    EXPECT_EQ(Controls::pauseStates(tree({{"AXButton", "Pause"}, {"AXButton", "Replay"}}), Family::generic),
              (States{true, false}));
    EXPECT_EQ(Controls::pauseStates(tree({{"AXStaticText", "Pause"}}), Family::generic), States{});
}

TEST(PlaybackControls, ReadsAgreeingTimeLabels) {
    const auto youtube = tree({
        {"AXStaticText", "1:05", 1, {"ytp-time-current"}},
        {"AXStaticText", "10:00", 1, {"ytp-time-duration"}},
        {"AXButton", "", 1, {}, "1 Minute 5 Seconds of 10 Minutes 0 Seconds", "ytp-time-contents"},
    });
    EXPECT_EQ(Controls::controls(youtube, Family::youtube), (PlaybackPosition{65, 600, std::nullopt}));

    auto disagreeing = youtube;
    disagreeing.push_back(node({"AXStaticText", "1:06 / 10:00", 1}));
    EXPECT_EQ(Controls::controls(disagreeing, Family::youtube), std::nullopt);

    const auto generic = tree({
        {"AXGroup", "", 1},
        {"AXStaticText", "3:07", 2},
        {"AXStaticText", " / ", 2},
        {"AXStaticText", "12:00", 2},
    });
    EXPECT_EQ(Controls::controls(generic, Family::generic), (PlaybackPosition{187, 720, std::nullopt}));
    EXPECT_EQ(Controls::controls(generic, Family::dplayer), std::nullopt);
    auto labelled = generic;
    labelled[0].domClasses = {"dplayer-time"};
    EXPECT_EQ(Controls::controls(labelled, Family::dplayer), (PlaybackPosition{187, 720, std::nullopt}));
}

TEST(PlaybackControls, RefusesImpossibleOrContradictoryReadings) {
    const std::pair<const char*, std::vector<AccessibilityTreeNode>> cases[] = {
        {"zero duration", tree({{"AXStaticText", "0:00 / 0:00"}})},
        {"beyond the end", tree({{"AXStaticText", "5:00 / 4:00"}})},
        {"nothing readable", tree({{"AXStaticText", "live"}})},
        {"contradicting controls",
         tree({{"AXStaticText", "1:00 / 4:00"}, {"AXButton", "Pause"}, {"AXButton", "Replay"}})},
    };
    for (const auto& [name, nodes] : cases) EXPECT_EQ(Controls::controls(nodes, Family::generic), std::nullopt) << name;
    EXPECT_EQ(Controls::controls(tree({{"AXStaticText", "1:00 / 4:00"}, {"AXButton", "Play"}}), Family::generic),
              (PlaybackPosition{60, 240, true}));
}

TEST(PlaybackControls, VideogularTimeDisplay) {
    const auto readable = tree({
        {"AXGroup", "", 1},
        {"AXStaticText", "0:42", 2},
        {"AXGroup", "", 2, {"splash"}},
        {"AXStaticText", "/", 3},
        {"AXStaticText", "3:00", 2},
    });
    EXPECT_EQ(Controls::controls(readable, Family::videogular), (PlaybackPosition{42, 180, std::nullopt}));
    EXPECT_EQ(Controls::controls(readable, Family::plyr), std::nullopt);

    auto shallower = readable;
    shallower[4].depth = 1;
    auto notText = readable;
    notText[4].role = "AXGroup";
    auto missing = readable;
    missing.pop_back();
    for (const auto* nodes : {&shallower, &notText, &missing})
        EXPECT_EQ(Controls::controls(*nodes, Family::videogular), std::nullopt);
}

}  // namespace
