#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"
#include "ruvuzavoreduvoz/Capture/UiCaptureConfig.hpp"

#include <benchmark/benchmark.h>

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
