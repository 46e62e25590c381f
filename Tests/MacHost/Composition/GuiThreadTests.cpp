#include "MacHost/Composition/GuiThread.hpp"

#include "LocalStore/Store/StoreTestSupport.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/FocusAnalysisFeed.hpp"
#include "MacHost/FocusReview/SourceIconView.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"
#include "MacHost/Timeline/ActivityIndexModel.hpp"
#include "MacHost/Timeline/TodayActivityLoader.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

TEST(GuiThreadTests, HandlersGivenToItsExecutorAfterItEndedAreDropped) {
    std::atomic<bool> ran = false;
    std::optional<Platform::Executor> executor;
    {
        GuiThread gui;
        executor = gui.executor();
    }
    // As a store operation finishing late would: from another thread.
    std::thread([&] { asio::post(*executor, [&] { ran = true; }); }).join();
    asio::post(*executor, [&] { ran = true; });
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

// The store on a thread of its own; each read first holds that thread until the GUI thread's timer
// has fired a few times, so the read can end only while the GUI thread keeps running.
class HeldStoreReader final : public Domain::FocusAnalysisReading {
public:
    HeldStoreReader(std::shared_ptr<LocalStore::Store> store, Platform::Executor storeThread)
        : store_(std::move(store)), storeThread_(std::move(storeThread)) {}

    Platform::Awaitable<Domain::FocusAnalysis::Source> analysisSource(Domain::TimeRange day,
                                                                      Platform::Instant at) override {
        asio::post(storeThread_, [this] {
            std::unique_lock lock(mutex_);
            readThread = std::this_thread::get_id();
            heldThroughTicks = ticked_.wait_for(lock, std::chrono::seconds(20), [this] { return ticks_ >= 3; });
        });
        return store_->analysisSource(day, at);
    }
    Platform::Awaitable<Domain::FocusAnalysis::Version> analysisVersion() override { return store_->analysisVersion(); }
    Platform::Awaitable<Domain::FocusAnalysis::Updates> analysisUpdates() override { return store_->analysisUpdates(); }

    void tick() {
        {
            std::lock_guard lock(mutex_);
            ++ticks_;
        }
        ticked_.notify_all();
    }

    std::thread::id readThread;
    bool heldThroughTicks = false;

private:
    std::shared_ptr<LocalStore::Store> store_;
    Platform::Executor storeThread_;
    std::mutex mutex_;
    std::condition_variable ticked_;
    int ticks_ = 0;
};

TEST(GuiThreadTests, AStoreReadRunsOnTheStoresThreadWhileTheGuiKeepsRunningAndIsKeptOnTheGui) {
    LocalStore::Testing::TemporaryDirectory directory;
    asio::thread_pool storeThread(1);
    auto clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = Platform::Instant(7.0e8)});
    {
        auto store = LocalStore::Store::open(
            {.url = directory / "activity.sqlite", .executor = storeThread.get_executor(), .clock = clock});
        auto reader = std::make_shared<HeldStoreReader>(store, storeThread.get_executor());
        GuiThread gui;
        auto model = ActivityLogModel::make(gui.executor(), clock, Platform::Calendar("UTC"));
        std::vector<QThread*> keptOn;
        model->results.observe([&](const auto&) { keptOn.push_back(QThread::currentThread()); });
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] { reader->tick(); });
        timer.start();
        model->connect(reader, [] { return true; });
        model->setVisible(true);
        QElapsedTimer bound;
        bound.start();
        // Today and the six days before it.
        while ((model->results->size() < 7 || *model->loading) && bound.elapsed() < 20000)
            QCoreApplication::processEvents();
        timer.stop();
        EXPECT_TRUE(reader->heldThroughTicks);
        EXPECT_NE(reader->readThread, std::thread::id());
        EXPECT_NE(reader->readThread, std::this_thread::get_id());
        EXPECT_EQ(keptOn, std::vector<QThread*>(7, QCoreApplication::instance()->thread()));
        EXPECT_FALSE(*model->loading);
        EXPECT_EQ(model->results->size(), 7u);
        model.reset();
        store.reset();
    }
    storeThread.join();
}

TEST(GuiThreadTests, ThePopoversFeedReadsOnTheStoresThreadAndPublishesOnTheGui) {
    LocalStore::Testing::TemporaryDirectory directory;
    asio::thread_pool storeThread(1);
    auto clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = Platform::Instant(7.0e8)});
    {
        auto store = LocalStore::Store::open(
            {.url = directory / "activity.sqlite", .executor = storeThread.get_executor(), .clock = clock});
        auto reader = std::make_shared<HeldStoreReader>(store, storeThread.get_executor());
        GuiThread gui;
        auto feed = FocusAnalysisFeed::make(
            {.main = gui.executor(), .clock = clock, .calendar = Platform::Calendar("UTC"), .automatic = false});
        std::vector<QThread*> publishedOn;
        feed->value.observe([&](const auto& value) {
            if (value) publishedOn.push_back(QThread::currentThread());
        });
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] { reader->tick(); });
        timer.start();
        feed->attach(FocusAnalysisFeed::cacheOver(reader, storeThread.get_executor()));
        feed->popoverShown();
        QElapsedTimer bound;
        bound.start();
        while ((!feed->value->has_value() || feed->reading()) && bound.elapsed() < 20000)
            QCoreApplication::processEvents();
        timer.stop();
        EXPECT_TRUE(reader->heldThroughTicks);
        EXPECT_NE(reader->readThread, std::thread::id());
        EXPECT_NE(reader->readThread, std::this_thread::get_id());
        ASSERT_FALSE(publishedOn.empty());
        EXPECT_EQ(publishedOn, std::vector<QThread*>(publishedOn.size(), QCoreApplication::instance()->thread()));
        EXPECT_FALSE(*feed->loading);
        // Once shut down, every task of the feed ends on the GUI thread and lets the cache go.
        feed->shutdown();
        feed.reset();
        const std::weak_ptr<HeldStoreReader> released = reader;
        reader.reset();
        bound.restart();
        while (!released.expired() && bound.elapsed() < 20000) QCoreApplication::processEvents();
        EXPECT_TRUE(released.expired());
        store.reset();
    }
    storeThread.join();
}

// Holds a thread until the GUI thread's timer has fired a few times and notes which thread it was.
class GuiTicks {
public:
    void holdUntilTicked(std::thread::id& thread, bool& held) {
        std::unique_lock lock(mutex_);
        thread = std::this_thread::get_id();
        held = ticked_.wait_for(lock, std::chrono::seconds(20), [this] { return ticks_ >= 3; });
    }
    void tick() {
        {
            std::lock_guard lock(mutex_);
            ++ticks_;
        }
        ticked_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ticked_;
    int ticks_ = 0;
};

TEST(GuiThreadTests, TheActivityIndexArrivesWhileTheGuiKeepsRunningAndIsReadAndBuiltElsewhere) {
    LocalStore::Testing::TemporaryDirectory directory;
    asio::thread_pool storeThread(1);
    asio::thread_pool buildThread(1);
    auto clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = Platform::Instant(7.0e8)});
    GuiTicks ticks;
    std::thread::id readThread;
    std::thread::id builtOn;
    bool readHeld = false;
    bool buildHeld = false;
    {
        auto store = LocalStore::Store::open(
            {.url = directory / "activity.sqlite", .executor = storeThread.get_executor(), .clock = clock});
        const TodayActivityLoader loader(clock);
        GuiThread gui;
        auto model = ActivityIndexModel::make(gui.executor(), clock, Platform::Calendar("UTC"), buildThread.get_executor());
        // The store's thread, then the build's, are held until the GUI thread has ticked: the index
        // can arrive only while the GUI thread keeps running.
        model->setListing([&](Domain::TimeRange range) {
            asio::post(storeThread, [&] { ticks.holdUntilTicked(readThread, readHeld); });
            asio::post(buildThread, [&] { ticks.holdUntilTicked(builtOn, buildHeld); });
            return loader.load(range, store);
        });
        std::vector<QThread*> appliedOn;
        model->index.observe([&](const auto&) { appliedOn.push_back(QThread::currentThread()); });
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks.tick(); });
        timer.start();
        model->setVisible(true);
        QElapsedTimer bound;
        bound.start();
        while ((!model->index->has_value() || *model->loading) && bound.elapsed() < 20000)
            QCoreApplication::processEvents();
        timer.stop();
        EXPECT_TRUE(readHeld);
        EXPECT_TRUE(buildHeld);
        EXPECT_NE(readThread, std::thread::id());
        EXPECT_NE(readThread, std::this_thread::get_id());
        EXPECT_NE(builtOn, std::thread::id());
        EXPECT_NE(builtOn, std::this_thread::get_id());
        EXPECT_EQ(appliedOn, std::vector<QThread*>(1, QCoreApplication::instance()->thread()));
        ASSERT_TRUE(model->index->has_value());
        EXPECT_EQ((*model->index)->range(), model->range());
        EXPECT_FALSE(*model->failed);
        model->shutdown();
        model.reset();
        store.reset();
    }
    storeThread.join();
    buildThread.join();
}

}  // namespace
}  // namespace MacHost
