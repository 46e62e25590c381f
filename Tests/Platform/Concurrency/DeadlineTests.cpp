#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Deadline.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Platform {
namespace {
namespace deadlineTests {

struct TimedOut : std::runtime_error {
    TimedOut() : std::runtime_error("timed out") {}
};

std::exception_ptr timedOut() { return std::make_exception_ptr(TimedOut()); }

struct Fixture {
    ManualExecutor executor;
    VirtualClock clock{{.executor = &executor}};
    std::vector<std::string> outcomes;  // everything that reached the caller
};

Awaitable<int> answerAfter(Clock& clock, double seconds, int answer) {
    auto sleeping = clock.sleep(seconds);
    co_await std::move(sleeping);
    co_return answer;
}

Awaitable<int> failAfter(Clock& clock, double seconds) {
    auto sleeping = clock.sleep(seconds);
    co_await std::move(sleeping);
    throw std::runtime_error("refused");
}

// Waits for `answer` without heeding cancellation, like work that cannot be interrupted.
Awaitable<int> stubborn(Task<int> answer) { co_return co_await answer.value(); }

Awaitable<void> race(Fixture& f, double seconds, Awaitable<int> operation) {
    try {
        auto racing = withDeadline(f.clock, seconds, std::move(operation), timedOut);
        int value = co_await std::move(racing);
        f.outcomes.push_back(std::to_string(value));
    } catch (const CancellationError&) {
        f.outcomes.push_back("cancelled");
    } catch (const std::exception& error) {
        f.outcomes.push_back(error.what());
    }
}

TEST(DeadlineTests, FirstOutcomeDecides) {
    struct Case {
        const char* name;
        double deadline;
        bool fails;
        double operationTakes;
        std::string expected;
    };
    const Case cases[] = {
        {"answer before the deadline", 2, false, 1, "7"},
        {"error before the deadline", 2, true, 1, "refused"},
        {"deadline before the answer", 1, false, 2, "timed out"},
        {"no time at all", 0, false, 1, "timed out"},
        {"budget not a number", std::nan(""), false, 1, "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto operation = c.fails ? failAfter(f.clock, c.operationTakes) : answerAfter(f.clock, c.operationTakes, 7);
        spawn(f.executor.executor(), race(f, c.deadline, std::move(operation)));
        f.executor.drain();
        f.clock.advance(3);
        EXPECT_EQ(f.outcomes, (std::vector<std::string>{c.expected}));
        EXPECT_EQ(f.clock.pendingTimers(), 0u);  // the loser was cancelled
    }
}

TEST(DeadlineTests, LateAnswerIsDroppedAndTheTimeoutArrivesOnce) {
    Fixture f;
    auto answer = spawn(f.executor.executor(), answerAfter(f.clock, 3, 9));
    spawn(f.executor.executor(), race(f, 1, stubborn(answer)));
    f.executor.drain();

    f.clock.advance(1);
    EXPECT_TRUE(f.outcomes.empty());  // the operation has not ended yet
    f.clock.advance(2);
    EXPECT_TRUE(answer.isDone());
    EXPECT_EQ(f.outcomes, (std::vector<std::string>{"timed out"}));
}

TEST(DeadlineTests, CancellingTheCallerCancelsBoth) {
    Fixture f;
    auto task = spawn(f.executor.executor(), race(f, 5, answerAfter(f.clock, 4, 1)));
    f.executor.drain();
    ASSERT_EQ(f.clock.pendingTimers(), 2u);
    task.cancel();
    f.executor.drain();
    EXPECT_EQ(f.outcomes, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

TEST(DeadlineTests, CallerCancelledBeforeTheRaceFailsAtOnce) {
    Fixture f;
    auto first = spawn(f.executor.executor(), answerAfter(f.clock, 1, 0));
    // Waits for `first` without heeding cancellation, then races.
    auto body = [](Fixture& f, Task<int> first) -> Awaitable<void> {
        co_await first.value();
        co_await race(f, 5, answerAfter(f.clock, 4, 1));
    };
    auto task = spawn(f.executor.executor(), body(f, first));
    f.executor.drain();
    task.cancel();  // while it waits for `first`
    f.executor.drain();
    f.clock.advance(1);
    EXPECT_EQ(f.outcomes, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

}  // namespace deadlineTests
}  // namespace
}  // namespace Platform
