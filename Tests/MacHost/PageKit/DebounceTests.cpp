// The pages' debounce on a manual executor with a virtual clock that drains it after each timer.
#include "MacHost/PageKit/Debounce.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

constexpr double delay = 10;

class DebounceTest : public ::testing::Test {
protected:
    // Starts a wait whose action notes `name`.
    void start(const std::string& name) {
        debounce->start([this, name] { ran.push_back(name); });
        main.drain();
    }
    void advance(double seconds) {
        clock->advance(seconds);
        main.drain();
    }

    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &main});
    std::optional<Debounce> debounce{std::in_place, main.executor(), clock, delay};
    std::vector<std::string> ran;
};

TEST_F(DebounceTest, ABurstRunsTheFirstActionOnceItsDelayAfterTheFirstStart) {
    start("first");
    advance(4);
    start("second");
    advance(5.5);
    start("third");
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(debounce->pending());
    advance(0.5);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    EXPECT_FALSE(debounce->pending());
    // Nothing else is left waiting; the next start begins a burst of its own.
    advance(3 * delay);
    EXPECT_EQ(ran.size(), 1u);
    start("next");
    advance(delay);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "next"}));
}

TEST_F(DebounceTest, CancelDropsTheWaitAndStopKeepsItUntilTheNextCancel) {
    start("cancelled");
    advance(5);
    debounce->cancel();
    EXPECT_FALSE(debounce->pending());
    start("after cancel");
    advance(5);
    EXPECT_TRUE(ran.empty());
    advance(5);
    EXPECT_EQ(ran, std::vector<std::string>{"after cancel"});

    start("stopped");
    debounce->stop();
    start("folded");
    advance(3 * delay);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_TRUE(debounce->pending());
    debounce->cancel();
    start("after stop");
    advance(delay);
    EXPECT_EQ(ran, (std::vector<std::string>{"after cancel", "after stop"}));
}

TEST_F(DebounceTest, AnActionMayStartTheNextWait) {
    debounce->start([this] {
        ran.push_back("outer");
        debounce->start([this] { ran.push_back("inner"); });
    });
    advance(delay);
    EXPECT_EQ(ran, std::vector<std::string>{"outer"});
    EXPECT_TRUE(debounce->pending());
    advance(delay);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(DebounceTest, ADebounceDestroyedWhileWaitingRunsNothing) {
    start("gone");
    debounce.reset();
    advance(2 * delay);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

}  // namespace
}  // namespace MacHost
