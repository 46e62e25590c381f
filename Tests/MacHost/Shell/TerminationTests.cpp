#include "MacHost/Shell/Termination.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace MacHost {
namespace {

class TerminationTest : public ::testing::Test {
protected:
    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &main});
    std::shared_ptr<Termination> termination = Termination::create(main.executor(), clock);
    int replies = 0;
    int shutdowns = 0;
    bool shutdownCancelled = false;
    bool shutdownCompleted = false;

    std::function<void()> countReply() {
        return [this] { ++replies; };
    }

    // A shutdown that ends at once.
    std::function<Platform::Awaitable<void>()> instant() {
        return [this]() -> Platform::Awaitable<void> {
            ++shutdowns;
            shutdownCompleted = true;
            co_return;
        };
    }

    // A shutdown that takes `seconds` on the virtual clock, or hangs until it is cancelled.
    std::function<Platform::Awaitable<void>()> taking(double seconds) {
        return [this, seconds]() -> Platform::Awaitable<void> {
            ++shutdowns;
            try {
                co_await clock->sleep(seconds);
            } catch (const Platform::CancellationError&) {
                shutdownCancelled = true;
                throw;
            }
            shutdownCompleted = true;
        };
    }
};

TEST_F(TerminationTest, InstantShutdownRepliesOnceOnALaterTurnAndTheTimerStaysQuiet) {
    termination->begin(2.0, instant(), countReply());
    EXPECT_TRUE(termination->started());
    EXPECT_EQ(replies, 0) << "the reply never runs inside begin";
    main.drain();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(replies, 1);
    EXPECT_FALSE(termination->pending());
    clock->advance(5.0);
    main.drain();
    EXPECT_EQ(replies, 1) << "the timer must not answer a second time";
}

TEST_F(TerminationTest, HangingShutdownIsAnsweredAtTheBoundAndCancelled) {
    termination->begin(2.0, taking(1e9), countReply());
    main.drain();
    EXPECT_EQ(shutdowns, 1);
    clock->advance(1.999);
    main.drain();
    EXPECT_EQ(replies, 0);
    clock->advance(0.001);
    main.drain();
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(shutdownCancelled);
    EXPECT_FALSE(shutdownCompleted);
    clock->advance(10);
    main.drain();
    EXPECT_EQ(replies, 1);
}

TEST_F(TerminationTest, ShutdownEndingBeforeTheBoundRepliesThenAndNotAgain) {
    termination->begin(2.0, taking(0.5), countReply());
    main.drain();
    clock->advance(0.5);
    main.drain();
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(shutdownCompleted);
    clock->advance(3);
    main.drain();
    EXPECT_EQ(replies, 1);
}

TEST_F(TerminationTest, SecondBeginIsIgnoredBeforeAndAfterTheReply) {
    int laterReplies = 0;
    termination->begin(2.0, taking(1e9), countReply());
    termination->begin(0.1, instant(), [&] { ++laterReplies; });
    main.drain();
    EXPECT_EQ(shutdowns, 1) << "the second shutdown must not start";
    EXPECT_EQ(replies, 0);
    clock->advance(2.0);
    main.drain();
    EXPECT_EQ(replies, 1);

    termination->begin(0.1, instant(), [&] { ++laterReplies; });
    main.drain();
    clock->advance(1);
    main.drain();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(laterReplies, 0);
}

TEST_F(TerminationTest, FailingShutdownStillReplies) {
    termination->begin(2.0, []() -> Platform::Awaitable<void> {
        throw std::runtime_error("store busy");
        co_return;
    }, countReply());
    main.drain();
    EXPECT_EQ(replies, 1);
}

}  // namespace
}  // namespace MacHost
