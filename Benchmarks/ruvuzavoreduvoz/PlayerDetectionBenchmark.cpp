#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"
#include "ruvuzavoreduvoz/Capture/UiCaptureConfig.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using namespace ruvuzavoreduvoz;

AccessibilityTreeNode node(std::string role, std::uint8_t depth, std::vector<std::string> classes = {},
                           std::string text = {}) {
    AccessibilityTreeNode result;
    result.role = std::move(role);
    result.depth = depth;
    result.domClasses = std::move(classes);
    result.text = std::move(text);
    return result;
}

// A watch page of about `count` nodes: the page player near the top, then a long list of
// recommendation cards, every tenth with a muted preview video and its own controls.
TreeSnapshot watchPage(std::size_t count) {
    TreeSnapshot::Parameters parameters;
    parameters.appName = "Google Chrome";
    parameters.appID = "com.google.Chrome";
    parameters.windowTitle = "Video";
    parameters.browserURL = "https://www.youtube.com/watch?v=abc";
    auto& nodes = parameters.nodes;
    nodes.push_back(node("AXWindow", 0));
    nodes.push_back(node("AXWebArea", 1, {}, "Video page"));
    nodes.back().url = parameters.browserURL;
    nodes.push_back(node("AXGroup", 2, {"html5-video-player"}));
    nodes.push_back(node("AXVideo", 3, {"html5-main-video"}));
    nodes.push_back(node("AXStaticText", 3, {"ytp-time-current"}, "1:05"));
    nodes.push_back(node("AXStaticText", 3, {"ytp-time-duration"}, "10:00"));
    nodes.push_back(node("AXButton", 3, {}, "Pause"));
    for (std::size_t card = 0; nodes.size() < count; ++card) {
        nodes.push_back(node("AXGroup", 2, {"video-card"}));
        nodes.push_back(node("AXLink", 3, {}, "Recommended video " + std::to_string(card)));
        nodes.push_back(node("AXStaticText", 4, {}, "Channel " + std::to_string(card)));
        if (card % 10 == 0) {
            nodes.push_back(node("AXGroup", 4, {"preview"}));
            nodes.push_back(node("AXVideo", 5));
            nodes.push_back(node("AXButton", 5, {}, "Play"));
            nodes.push_back(node("AXStaticText", 5, {}, "0:03 / 0:30"));
        }
    }
    return TreeSnapshot(std::move(parameters));
}

void BM_InspectWatchPage(benchmark::State& state) {
    const TreeSnapshot page = watchPage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(PlayerInspection::inspect(page));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InspectWatchPage)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A feed page of `count` nodes holding `videos` preview videos in nested groups: each group holds
// ten video cards and then the next group, one level deeper. A card has its title, channel and
// metadata, and its preview video with a play button and a time badge; every third badge reads
// "LIVE", so no subtree around that video reads as a player and each of its ancestors is asked in
// turn, and each of those holds every card after it.
TreeSnapshot feedPage(std::size_t count, std::size_t videos) {
    TreeSnapshot::Parameters parameters;
    parameters.appName = "Google Chrome";
    parameters.appID = "com.google.Chrome";
    parameters.windowTitle = "Feed";
    parameters.browserURL = "https://video.example.com/feed";
    auto& nodes = parameters.nodes;
    nodes.push_back(node("AXWindow", 0));
    nodes.push_back(node("AXWebArea", 1, {}, "Feed"));
    nodes.back().url = parameters.browserURL;
    constexpr std::size_t cardsPerGroup = 10;
    const std::size_t groups = (videos + cardsPerGroup - 1) / cardsPerGroup;
    const std::size_t cardSize = (count - 2 - groups) / videos;
    std::uint8_t depth = 1;
    for (std::size_t card = 0; card < videos; ++card) {
        if (card % cardsPerGroup == 0) nodes.push_back(node("AXGroup", ++depth, {"feed-group"}));
        const std::size_t first = nodes.size();
        const std::string number = std::to_string(card);
        const auto d = static_cast<std::uint8_t>(depth + 1);
        nodes.push_back(node("AXGroup", d, {"card"}));
        nodes.push_back(node("AXGroup", d + 1, {"thumbnail"}));
        nodes.push_back(node("AXVideo", d + 2));
        nodes.push_back(node("AXGroup", d + 2, {"overlay"}));
        nodes.push_back(node("AXButton", d + 3, {}, "Play"));
        nodes.push_back(
            node("AXStaticText", d + 3, {}, card % 3 == 0 ? "LIVE" : "0:03 / 0:" + std::to_string(10 + card % 50)));
        nodes.push_back(node("AXGroup", d + 1, {"details"}));
        nodes.push_back(node("AXLink", d + 2, {}, "Video " + number));
        nodes.push_back(node("AXStaticText", d + 3, {}, "Title of video " + number));
        nodes.push_back(node("AXGroup", d + 2, {"metadata"}));
        while (nodes.size() - first < cardSize)
            nodes.push_back(node("AXStaticText", d + 3, {}, "Channel " + number + " · 1.2K views · 3 days ago"));
    }
    while (nodes.size() < count) nodes.push_back(node("AXStaticText", 2, {}, "Footer"));
    return TreeSnapshot(std::move(parameters));
}

void BM_InspectFeedOfVideoCards(benchmark::State& state) {
    const TreeSnapshot page =
        feedPage(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    const auto videos = std::count_if(page.nodes.begin(), page.nodes.end(),
                                      [](const AccessibilityTreeNode& n) { return n.role == "AXVideo"; });
    for (auto _ : state) benchmark::DoNotOptimize(PlayerInspection::inspect(page));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["nodes"] = static_cast<double>(page.nodes.size());
    state.counters["videos"] = static_cast<double>(videos);
    state.counters["players"] = static_cast<double>(PlayerInspection::inspect(page).players.size());
}
BENCHMARK(BM_InspectFeedOfVideoCards)->Args({1000, 40})->Args({10000, 400})->Unit(benchmark::kMillisecond);

void BM_ShouldCaptureWithRules(benchmark::State& state) {
    UiCaptureConfig config;
    config.ignoredWindows = {"slack::", "bank", "mail :: inbox"};
    config.includedWindows = {"chrome::", "docs"};
    config.excludedWindowPatternStrings = {"^Secret", "(?i)statement \\d+"};
    for (auto _ : state)
        benchmark::DoNotOptimize(config.shouldCapture("Google Chrome", "Quarterly report - Google Docs", true));
}
BENCHMARK(BM_ShouldCaptureWithRules)->Unit(benchmark::kMicrosecond);

}  // namespace
