#include "MacHost/Composition/GuiThread.hpp"

#include "MacHost/FocusReview/SourceIconView.hpp"
#include "MacHost/Timeline/SiteIcons.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <QCoreApplication>
#include <QThread>

#include <asio/post.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

Platform::Awaitable<int> twice(int value) { co_return 2 * value; }

Platform::Awaitable<void> record(std::vector<std::string>& ran, QThread*& thread) {
    auto doubled = twice(21);
    const int value = co_await std::move(doubled);
    ran.push_back("task " + std::to_string(value));
    thread = QThread::currentThread();
}

TEST(GuiThreadTests, HandlersWaitForTheEventLoopAndRunInOrderOnIt) {
    GuiThread gui;
    std::vector<std::string> ran;
    QThread* taskThread = nullptr;
    gui.post([&] { ran.push_back("first"); });
    asio::post(gui.executor(), [&] { ran.push_back("second"); });
    gui.post([&] { ran.push_back("third"); });
    auto task = Platform::spawn(gui.executor(), record(ran, taskThread));
    EXPECT_TRUE(ran.empty());
    for (int round = 0; round < 10 && ran.size() < 4; ++round) QCoreApplication::processEvents();
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(ran.begin(), ran.begin() + 3)),
              (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(ran[3], "task 42");
    EXPECT_EQ(taskThread, QCoreApplication::instance()->thread());
}

TEST(GuiThreadTests, HandlersStillQueuedWhenItEndsAreDropped) {
    bool ran = false;
    {
        GuiThread gui;
        gui.post([&] { ran = true; });
        asio::post(gui.executor(), [&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(GuiThreadTests, TheSharedOnesAreMadeOnce) {
    EXPECT_EQ(GuiThread::shared(), GuiThread::shared());
    EXPECT_EQ(SiteIcons::shared(), SiteIcons::shared());
    // Icon views observe the shared website icons unless given others.
    const SourceIconView view({.appID = std::nullopt, .name = std::nullopt, .site = std::nullopt, .size = 16}, nullptr);
    EXPECT_EQ(view.sites(), SiteIcons::shared());
    EXPECT_EQ(view.picture(), SourceIconView::Picture::placeholder);
}

}  // namespace
}  // namespace MacHost
