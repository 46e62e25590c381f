#include "Runtime/EvaluationRequests.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace Runtime {
namespace {

// A task that waits until it is cancelled.
Platform::Awaitable<void> waitForever(Platform::Stream<int> never) {
    try {
        auto next = never.next();
        co_await std::move(next);
    } catch (...) {
    }
}

// Tasks that wait until they are cancelled, or until the end of the test.
struct Tasks {
    Platform::ManualExecutor executor;
    std::vector<Platform::Continuation<int>> waits;

    Platform::Task<void> spawn() {
        auto pair = Platform::makeStream<int>(Platform::StreamBuffering::keepingOldest(1));
        waits.push_back(pair.continuation);
        auto body = waitForever(pair.stream);
        auto task = Platform::spawn(executor.executor(), std::move(body));
        executor.drain();
        return task;
    }
    ~Tasks() {
        for (const auto& wait : waits) wait.finish();
        executor.drain();
    }
};

EvaluationRequests::Request request() {
    Domain::FocusInput input{.cutoff = Platform::Instant(1000), .generation = 3, .contexts = {}};
    return {.id = Platform::Uuid::v4(), .input = input, .deadline = Platform::Instant(1030)};
}

// Each row: which request finish names, with or without cancellation; what it answers, which tasks
// it cancelled and what the record keeps.
TEST(EvaluationRequestsTest, FinishEndsOnlyTheNamedRequest) {
    struct Case {
        const char* name;
        bool current;  // finish names the current request, else another one whose conversation runs
        bool cancel;
        bool answer;
        bool conversationCancelled;
        bool watcherCancelled;
        bool keepsCurrent;
        bool keepsExecution;
    };
    const Case cases[] = {
        {"another id, cancelling", false, true, false, true, false, true, true},
        {"another id, not cancelling", false, false, false, false, false, true, false},
        {"the current one, cancelling", true, true, true, true, true, false, true},
        {"the current one, not cancelling", true, false, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tasks tasks;
        EvaluationRequests evaluations;
        const auto current = request();
        evaluations.current = current;
        auto conversation = tasks.spawn();
        auto watcher = tasks.spawn();
        evaluations.attach(conversation, watcher, current);
        if (!c.current) {
            // A conversation of an earlier request still winding down, and the current one's
            // watcher: finishing the earlier one touches the current request not at all.
            const auto earlier = request();
            evaluations.execution.emplace(earlier.id, conversation);
            EXPECT_EQ(evaluations.finish(earlier.id, c.cancel), c.answer);
        } else {
            EXPECT_EQ(evaluations.finish(current.id, c.cancel), c.answer);
        }
        tasks.executor.drain();
        EXPECT_EQ(conversation.isDone(), c.conversationCancelled);
        EXPECT_EQ(watcher.isDone(), c.watcherCancelled);
        EXPECT_EQ(evaluations.current.has_value(), c.keepsCurrent);
        EXPECT_EQ(evaluations.expiration.has_value(), c.keepsCurrent);
        EXPECT_EQ(evaluations.execution.has_value(), c.keepsExecution);
        // Once finished, the request is no longer current: a second finish answers false.
        if (c.current) {
            EXPECT_FALSE(evaluations.finish(current.id, false));
        }
    }
}

TEST(EvaluationRequestsTest, AttachReplacesEarlierTasksWithoutCancellingThem) {
    Tasks tasks;
    EvaluationRequests evaluations;
    const auto first = request();
    evaluations.current = first;
    auto oldConversation = tasks.spawn();
    auto oldWatcher = tasks.spawn();
    evaluations.attach(oldConversation, oldWatcher, first);

    const auto second = request();
    EXPECT_THROW(evaluations.attach(tasks.spawn(), tasks.spawn(), second), std::logic_error);
    evaluations.current = second;
    evaluations.attach(tasks.spawn(), tasks.spawn(), second);
    tasks.executor.drain();
    EXPECT_FALSE(oldConversation.isDone());
    EXPECT_FALSE(oldWatcher.isDone());
    ASSERT_TRUE(evaluations.execution);
    EXPECT_EQ(evaluations.execution->first, second.id);
}

}  // namespace
}  // namespace Runtime
