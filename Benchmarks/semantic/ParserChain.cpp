#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "semantic/Parsers/WindowFixture.hpp"
#include "semantic/Registry/BuiltinParserRegistry.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

// Runs the built-in chain with validation, as the runtime does for every captured frame.
void chainOn(benchmark::State& state, const CapturedWindow& window) {
    const ParserRegistry& registry = ParserRegistry::builtins();
    const SemanticTree tree = window.tree();
    const ParseContext context = window.context(tree);
    // The label names the parser that took the window; a window that no parser takes still costs
    // every candidate's run.
    const ParserChainResult first = registry.parse(context, tree, runtimeOutputBudget);
    for (auto _ : state) {
        ParserChainResult result = registry.parse(context, tree, runtimeOutputBudget);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(first.selectedParserID.value_or("none") + ", " + std::to_string(first.attempts) + " run");
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

void chainOnFixture(benchmark::State& state, const char* name) {
    CapturedWindow window = loadWindow(name);
    window.app.platform = semantic::Platform::linux;
    chainOn(state, window);
}

// The team chat's desktop window: workspace switcher, sidebar and a channel of messages (sender,
// time, text, reactions and actions in each), grown to `size` nodes.
CapturedWindow teamChatChannel(std::size_t size) {
    std::vector<CapturedAccessibilityNode> nodes;
    std::uint8_t depth = 0;
    const auto add = [&](std::string role, std::string text = {}, std::string classes = {}) -> CapturedAccessibilityNode& {
        CapturedAccessibilityNode node;
        node.role = std::move(role);
        node.text = std::move(text);
        node.depth = depth;
        if (!classes.empty()) node.className = std::move(classes);
        nodes.push_back(std::move(node));
        return nodes.back();
    };
    const auto open = [&](std::string role, std::string text = {}, std::string classes = {}) -> CapturedAccessibilityNode& {
        CapturedAccessibilityNode& node = add(std::move(role), std::move(text), std::move(classes));
        ++depth;
        return node;
    };
    const auto close = [&] { --depth; };

    open("AXWindow", "general (Channel) - Acme - Slack");
    open("AXWebArea", "general (Channel) - Acme - Slack").url = "https://app.slack.com/client/T012AB/C034CD";
    open("AXTabGroup", "Workspaces");
    add("AXRadioButton", "Acme").isSelected = true;
    add("AXRadioButton", "Harbour");
    close();
    open("AXGroup", {}, "p-browse_sidebar");
    for (int i = 0; i < 30; ++i)
        add("AXGroup", "channel-" + std::to_string(i), "p-browse_sidebar__item_container").helpText =
            "channel-" + std::to_string(i) + ", Channel";
    close();
    open("AXGroup", {}, "p-view_contents--primary");
    open("AXList", "general").subrole = "AXContentList";
    for (std::size_t i = 0; nodes.size() + 12 <= size; ++i) {
        open("AXGroup", {}, "c-message_kit__message").subrole = "AXDocument";
        add("AXButton", i % 3 == 0 ? "Ann Lee" : "Bob Marsh", "c-message__sender_button");
        add("AXLink", std::to_string(9 + i % 9) + ":" + std::to_string(10 + i % 50) + " AM", "c-timestamp");
        open("AXGroup", {}, "c-message_kit__blocks");
        add("AXStaticText", "The promenade budget passed the council vote number " + std::to_string(i) +
                                " after a year of hearings about the harbour walk.",
            "p-rich_text_section");
        close();
        open("AXGroup", {}, "c-reaction_bar");
        add("AXButton", "2 reactions", "c-reaction");
        close();
        open("AXToolbar", "Message actions", "c-message_actions");
        add("AXButton", "Add reaction");
        add("AXButton", "Reply in thread");
        close();
        close();
    }
    close();
    close();
    add("AXTextArea", "Message general", "composer");
    close();
    close();

    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = "com.tinyspeck.slackmacgap";
    app.displayName = "Slack";
    return CapturedWindow{std::move(app), std::move(nodes)};
}

void chainOnTeamChat(benchmark::State& state) {
    chainOn(state, teamChatChannel(static_cast<std::size_t>(state.range(0))));
}

// Building the registry: 45 parsers, their manifests and compiled address patterns.
void registryBuild(benchmark::State& state) {
    for (auto _ : state) {
        ParserRegistry registry = builtinParserRegistry();
        benchmark::DoNotOptimize(registry);
    }
}

}  // namespace

// Target: under 2 ms.
BENCHMARK_CAPTURE(chainOnFixture, youtubeWatch, "chrome-youtube-watch")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(chainOnFixture, githubPullRequest, "chrome-github-pull-request")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(chainOnFixture, newsArticle, "chrome-news-article")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(chainOnFixture, vscodeWorkbench, "app-vscode-workbench")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(chainOnFixture, posticoTable, "app-postico-table")->Unit(benchmark::kMicrosecond);
// Target: under 10 ms at 5,000 nodes.
BENCHMARK(chainOnTeamChat)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(registryBuild)->Unit(benchmark::kMicrosecond);
