#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Platform {
namespace {

TEST(MainThreadTests, WorkRunsOnTheMainExecutorAndItsResultReturnsToTheCaller) {
    ManualExecutor main;
    ManualExecutor background;
    ExecutorMainThread mainThread(main.executor());
    std::vector<std::string> log;

    auto caller = [](MainThread& mainThread, std::vector<std::string>* log) -> Awaitable<void> {
        auto asking = onMainThread(mainThread, [log] {
            log->push_back("on main");
            return 42;
        });
        int value = co_await std::move(asking);
        log->push_back("got " + std::to_string(value));
        auto failing = onMainThread(mainThread, []() -> int { throw std::runtime_error("no display"); });
        try {
            co_await std::move(failing);
        } catch (const std::exception& error) {
            log->push_back(error.what());
        }
    };
    spawn(background.executor(), caller(mainThread, &log));
    background.drain();
    EXPECT_TRUE(log.empty());  // nothing runs until the main thread does
    main.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"on main"}));
    background.drain();
    main.drain();
    background.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"on main", "got 42", "no display"}));
}

}  // namespace
}  // namespace Platform
