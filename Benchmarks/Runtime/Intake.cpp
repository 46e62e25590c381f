// One batch through the runtime's intake on a store holding a recorded day: a Slack channel window
// of 5,000 and of 500 nodes. Reports the median of the whole `receive` and its split: the tree build
// (adapter and semantic tree), the parser chain, the store's `record`, and the rest (the runtime's
// own share: acknowledging, reading the frame back, the observation rules and the publication).

#include "LocalStore/Store/RecordedDays.hpp"
#include "Runtime/CaptureTreeAdapter.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/QuietCollaborators.hpp"
#include "Runtime/Support/RuntimeProbe.hpp"
#include "semantic/Capture/CaptureAdapter.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Runtime::Testing::QuietCapture;
using Runtime::Testing::SilentModel;
using Runtime::Testing::finished;
using namespace LocalStore::RecordedDays;

const char* const words[] = {"harbour", "promenade", "council", "budget", "lighthouse", "winter",
                             "visitors", "trees", "hearing", "residents", "walk", "view"};

std::string sentence(std::size_t seed, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += words[(seed * 7 + i * 3) % std::size(words)];
    }
    return text + ".";
}

// Accessibility nodes in document order.
struct Nodes {
    std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> list;
    std::uint8_t depth = 0;

    ruvuzavoreduvoz::AccessibilityTreeNode& add(std::string role, std::string text = {}, std::string classes = {}) {
        ruvuzavoreduvoz::AccessibilityTreeNode node;
        node.role = std::move(role);
        node.text = std::move(text);
        node.depth = depth;
        if (!classes.empty()) node.className = std::move(classes);
        list.push_back(std::move(node));
        return list.back();
    }
    ruvuzavoreduvoz::AccessibilityTreeNode& open(std::string role, std::string text = {}, std::string classes = {}) {
        auto& node = add(std::move(role), std::move(text), std::move(classes));
        ++depth;
        return node;
    }
    void close() { --depth; }
};

// The Slack channel of the parser benchmarks: message groups with sender, time, a rich-text section
// with a line and a link, reactions and the message actions, to `size` nodes.
std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> slackChannel(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "general (Channel) - Acme - Slack");
    n.open("AXWebArea", "Slack", "RootWebArea").url = "https://app.slack.com/client/T012AB3CD/C034CD5EF";
    n.open("AXList", "general (channel)", "c-virtual_list__scroll_container").subrole = "AXContentList";
    for (std::size_t i = 0; n.list.size() + 14 <= size; ++i) {
        auto& group = n.open("AXGroup", {}, "c-message_kit__background c-message_kit__message");
        group.subrole = "AXDocument";
        group.domIdentifier = "message-list_" + std::to_string(1765580000 + i) + ".000100";
        n.add("AXButton", "Ann Lee", "c-message__sender_button");
        n.add("AXLink", std::to_string(9 + i % 3) + ":" + std::to_string(10 + i % 50) + " AM", "c-link c-timestamp");
        n.open("AXGroup", {}, "c-message_kit__blocks");
        n.open("AXGroup", {}, "p-rich_text_section");
        n.add("AXStaticText", sentence(i, 14));
        n.open("AXLink", "harbour.example/plan", "c-link");
        n.add("AXStaticText", "harbour.example/plan");
        n.close();
        n.close();
        n.close();
        n.open("AXGroup", {}, "c-reaction_bar");
        n.add("AXButton", "3 reactions, react with thumbs up emoji", "c-reaction");
        n.close();
        n.open("AXToolbar", "Message actions", "c-message_actions__container");
        n.add("AXButton", "React");
        n.add("AXButton", "Reply in thread");
        n.add("AXButton", "More actions");
        n.close();
        n.close();
    }
    return n.list;
}

Capture::CaptureBatch slackBatch(const std::vector<ruvuzavoreduvoz::AccessibilityTreeNode>& nodes, Platform::Instant at) {
    Capture::CaptureBatch batch;
    batch.id = Platform::Uuid::v4();
    batch.capturedAt = at;
    batch.validThrough = at + 6;
    batch.utcOffsetMinutes = 60;
    batch.localeHint = "en_GB";
    batch.snapshot = ruvuzavoreduvoz::TreeSnapshot(ruvuzavoreduvoz::TreeSnapshot::Parameters{
        .timestamp = at,
        .appName = "Slack",
        .appID = "com.tinyspeck.slackmacgap",
        .windowTitle = "general (Channel) - Acme - Slack",
        .windowID = "w-slack",
        .nodes = nodes,
        .browserURL = std::nullopt,
        .documentPath = std::nullopt,
        .appVersion = "4.41.105",
        .executable = "slack",
        .focusedNode = std::nullopt,
        .truncated = false,
        .walkDurationMS = 40,
        .sourceWindowTitle = std::nullopt,
    });
    return batch;
}

void receiveOnRecordedDay(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes = slackChannel(size);
    Scratch scratch;
    const std::filesystem::path path = scratch.directory / "activity.sqlite";
    {
        Platform::ManualExecutor executor;
        auto store = openStore(path, executor);
        recordDay(*store, makeDay(20261214), 0, nullptr);
    }
    Platform::ManualExecutor executor;
    auto store = openStore(path, executor);
    const double dayLength = static_cast<double>(dayBatches) * spacing;
    auto clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = dayStart + dayLength});
    auto runtime = Runtime::Runtime::create({.capture = std::make_shared<QuietCapture>(),
                                             .store = store,
                                             .model = std::make_shared<SilentModel>(),
                                             .registry = semantic::ParserRegistry::builtins(),
                                             .modelLog = std::make_shared<Intelligence::ModelErrorLog>(
                                                 scratch.directory / "ModelErrors", 1048576),
                                             .events = Runtime::WorkflowEvents::create(executor.executor()),
                                             .clock = clock,
                                             .executor = executor.executor()});
    Runtime::Runtime& runtimeState = Runtime::RuntimeProbe::state(runtime);
    Runtime::RuntimeProbe::running(runtimeState) = true;
    const auto& registry = semantic::ParserRegistry::builtins();

    std::vector<double> total, build, chain, record;
    for (auto _ : state) {
        clock->advance(3);
        // The parts, each on a batch of its own at this instant.
        Capture::CaptureBatch batch = slackBatch(nodes, clock->now());
        Clock::time_point start = Clock::now();
        semantic::SemanticTree tree = semantic::adaptCapturedNodeViews(Runtime::CaptureTreeAdapter::views(*batch.snapshot),
                                                                       Runtime::Runtime::treeBudget)
                                          .tree;
        build.push_back(seconds(Clock::now() - start) * 1000);
        const LocalStore::Store::CaptureParse parse = Runtime::RuntimeProbe::parse(runtimeState, batch, 0);
        const auto& parsed = std::get<LocalStore::Store::CaptureParse::Parsed>(parse.value);
        start = Clock::now();
        benchmark::DoNotOptimize(registry.parse(parsed.context, tree, Runtime::Runtime::outputBudget));
        chain.push_back(seconds(Clock::now() - start) * 1000);
        start = Clock::now();
        store->record(batch, parse);
        record.push_back(seconds(Clock::now() - start) * 1000);

        // The whole intake of a fresh batch a moment later.
        clock->advance(0.5);
        Capture::CaptureBatch delivered = slackBatch(nodes, clock->now());
        auto done = std::make_shared<bool>(false);
        start = Clock::now();
        auto receiving = finished(Runtime::RuntimeProbe::receive(runtime, std::move(delivered)), done);
        Platform::spawn(executor.executor(), std::move(receiving));
        executor.drain();
        const double elapsed = seconds(Clock::now() - start);
        if (!*done || Runtime::RuntimeProbe::outstanding(runtimeState) != 0)
            throw std::runtime_error("the batch was not taken in");
        total.push_back(elapsed * 1000);
        state.SetIterationTime(elapsed);
    }
    const double totalMS = median(total), buildMS = median(build), chainMS = median(chain), recordMS = median(record);
    state.counters["receive_ms"] = totalMS;
    state.counters["build_ms"] = buildMS;
    state.counters["chain_ms"] = chainMS;
    state.counters["record_ms"] = recordMS;
    state.counters["rest_ms"] = totalMS - buildMS - chainMS - recordMS;
    state.counters["core_percent_at_3s"] = totalMS / 3000 * 100;
}

}  // namespace

BENCHMARK(receiveOnRecordedDay)->Arg(5000)->Arg(500)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
