#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"

#include "AnalysisFixtures.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Domain;
using namespace Domain::AnalysisTesting;

namespace {

// Serves one stored day; not ready until told so; announces new revisions to every subscriber.
class StoredDay final : public FocusAnalysisReading {
public:
    explicit StoredDay(FocusAnalysis::Source stored) : stored_(std::move(stored)) {}

    bool ready = false;

    Platform::Awaitable<FocusAnalysis::Source> analysisSource(TimeRange day, Instant at) override {
        if (!ready) throw AnalysisNotReady();
        auto source = stored_;
        source.day = day;
        source.asOf = at;
        source.version = version_;
        co_return source;
    }

    Platform::Awaitable<FocusAnalysis::Version> analysisVersion() override { co_return version_; }

    Platform::Awaitable<FocusAnalysis::Updates> analysisUpdates() override {
        auto [stream, continuation] = Platform::makeStream<FocusAnalysis::Version>(
            Platform::StreamBuffering::keepingNewest(1));
        subscribers_.push_back(continuation);
        co_return FocusAnalysis::Updates{version_, stream};
    }

    void store(std::vector<Activity::Span> foreground) {
        stored_.foreground = std::move(foreground);
        ++version_.revision;
        for (const auto& subscriber : subscribers_) subscriber.yield(version_);
    }

private:
    FocusAnalysis::Source stored_;
    FocusAnalysis::Version version_{};
    std::vector<Platform::Continuation<FocusAnalysis::Version>> subscribers_;
};

// What a consumer of the reader saw.
struct Seen {
    std::vector<std::string> events;
    std::vector<double> foregroundSeconds;
};

// Loads the day, retrying after each announced version while the reader is not ready.
Platform::Awaitable<void> follow(FocusAnalysisReading* reader, Seen* seen, int loads) {
    auto updates = co_await reader->analysisUpdates();
    seen->events.push_back("subscribed at " + std::to_string(updates.version.revision));
    while (loads > 0) {
        try {
            auto source = co_await reader->analysisSource(today, clock(12));
            auto result = FocusAnalysis::project(source, std::nullopt, true);
            seen->foregroundSeconds.push_back(result.timeline.foregroundSeconds());
            auto current = co_await reader->analysisVersion();
            seen->events.push_back("loaded " + std::to_string(current.revision));
            --loads;
        } catch (const AnalysisNotReady&) {
            seen->events.push_back("not ready");
        }
        if (loads == 0) break;
        auto change = co_await updates.changes.next();
        if (!change) break;
        seen->events.push_back("changed to " + std::to_string(change->revision));
    }
}

}  // namespace

TEST(AnalysisReading, CanBeFollowedThroughItsUpdates) {
    StoredDay reader(source(clock(12)));
    Platform::ManualExecutor executor;
    Seen seen;
    Platform::spawn(executor.executor(), follow(&reader, &seen, 2));
    executor.drain();

    reader.ready = true;
    reader.store({span("a", clock(9), clock(10))});
    executor.drain();
    reader.store({span("a", clock(9), clock(11))});
    executor.drain();

    EXPECT_EQ(seen.events, (std::vector<std::string>{"subscribed at 0", "not ready", "changed to 1", "loaded 1",
                                                     "changed to 2", "loaded 2"}));
    EXPECT_EQ(seen.foregroundSeconds, (std::vector<double>{3600, 7200}));
}

TEST(AnalysisReading, NotReadyIsAPlainError) {
    AnalysisNotReady error;
    EXPECT_EQ(error.domain(), "Domain.AnalysisNotReady");
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.underlyingError(), std::nullopt);
}
