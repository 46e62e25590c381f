// Message time labels, message items and catalog lookups: the helpers every chat and mail parse
// calls once per message or per frame.

#include "semantic/Catalog/BuiltinAppProfile.hpp"
#include "semantic/Messages/MessageItems.hpp"
#include "semantic/Messages/MessageTime.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace semantic;

const std::vector<std::string> labels{"5 min ago",     "10:30 PM",   "yesterday 9:12", "Wed 12:00",
                                      "03/04/2025",    "hello world", "5 mars 2025 à 14:00",
                                      "Sent at 10:30", "mar 10:30"};

void IsMessageTimeLabel(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& label : labels) benchmark::DoNotOptimize(isMessageTimeLabel(label));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * labels.size()));
}
BENCHMARK(IsMessageTimeLabel);

void NormalizeMessageTime(benchmark::State& state) {
    const MessageTimeContext context{1741168800000, 60, "en_US"};
    for (auto _ : state)
        for (const auto& label : labels) benchmark::DoNotOptimize(normalizeMessageTime(label, context));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * labels.size()));
}
BENCHMARK(NormalizeMessageTime);

void MessageItemsOfAConversation(benchmark::State& state) {
    std::vector<MessageData> messages;
    for (int i = 0; i < state.range(0); ++i) {
        MessageData message;
        message.node = NodeId(static_cast<std::uint32_t>(i));
        message.actor = "Participant " + std::to_string(i % 5);
        message.body = "Message " + std::to_string(i) + " " + std::string(120, 'x');
        message.time = "10:" + std::to_string(10 + i % 50);
        messages.push_back(std::move(message));
    }
    ParseContext context;
    context.capturedAtUnixMS = 1741168800000;
    context.utcOffsetMinutes = 60;
    for (auto _ : state) benchmark::DoNotOptimize(messageItems(messages, "slack", "general", context));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(MessageItemsOfAConversation)->Arg(20)->Arg(127);

void ProfileLookup(benchmark::State& state) {
    AppIdentity app;
    app.appID = "com.google.Chrome";
    app.displayName = "Google Chrome";
    app.browserURL = "https://outlook.office.com/mail/inbox/id/AAQkAGI2";
    for (auto _ : state) benchmark::DoNotOptimize(profile(AppFamily::mail, app));
}
BENCHMARK(ProfileLookup);

}  // namespace
