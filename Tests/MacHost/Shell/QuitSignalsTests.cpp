#include "MacHost/Shell/QuitSignals.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

namespace MacHost {
namespace {

// Runs the event loop until `count` signals were handed over, at most 10 seconds.
void awaitHandled(const std::vector<int>& handled, std::size_t count) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (handled.size() >= count) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (handled.size() < count) loop.exec();
}

void markerHandler(int) {}

TEST(QuitSignalsTest, EachQuitSignalReachesTheHandlerOnTheEventLoopOnly) {
    std::vector<int> handled;
    QuitSignals signals([&](int number) { handled.push_back(number); });
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        const std::size_t before = handled.size();
        ASSERT_EQ(std::raise(number), 0);
        // The handler only wrote to the pipe: nothing ran yet.
        EXPECT_EQ(handled.size(), before);
        awaitHandled(handled, before + 1);
        ASSERT_EQ(handled.size(), before + 1);
        EXPECT_EQ(handled.back(), number);
    }
}

TEST(QuitSignalsTest, SignalsRaisedTogetherAreAllHandedOverInOrder) {
    std::vector<int> handled;
    QuitSignals signals([&](int number) { handled.push_back(number); });
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    awaitHandled(handled, 2);
    EXPECT_EQ(handled, (std::vector<int>{SIGHUP, SIGTERM}));
}

TEST(QuitSignalsTest, PutsThePreviousHandlersBackAndAllowsOneRouterAtATime) {
    struct sigaction marker {};
    marker.sa_handler = markerHandler;
    sigemptyset(&marker.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGHUP, &marker, &saved), 0);
    {
        QuitSignals signals([](int) {});
        struct sigaction during {};
        ::sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, &markerHandler);
        EXPECT_THROW(QuitSignals([](int) {}), std::runtime_error);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, &markerHandler);
    // Once the first is gone another may route them.
    EXPECT_NO_THROW(QuitSignals([](int) {}));
    ::sigaction(SIGHUP, &saved, nullptr);
}

// A quit signal that comes while the application launches, before the route exists: held back in
// the launching thread and in the threads it starts (with the default action it would end the
// process at once), then handed over through the route.
TEST(QuitSignalsTest, ASignalHeldBackDuringTheLaunchReachesTheHandlerOnceRouted) {
    sigset_t saved;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &saved), 0);
    QuitSignals::holdUntilRouted({SIGHUP});
    bool heldInWorker = false;
    std::thread worker([&] {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        heldInWorker = sigismember(&mask, SIGHUP) == 1;
    });
    worker.join();
    EXPECT_TRUE(heldInWorker) << "a thread started during the launch could take the signal and end the process";
    ASSERT_EQ(std::raise(SIGHUP), 0);

    std::vector<int> handled;
    {
        QuitSignals signals([&](int number) { handled.push_back(number); }, {SIGHUP});
        awaitHandled(handled, 1);
        EXPECT_EQ(handled, std::vector<int>{SIGHUP});
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        EXPECT_EQ(sigismember(&mask, SIGHUP), 0) << "the routed signal is still held back";
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace
}  // namespace MacHost
