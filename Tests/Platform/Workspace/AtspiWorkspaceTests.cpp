// The AT-SPI workspace against a real desktop session (Tests/Support/DesktopSession): the fixture's
// identity from the desktop entry the harness installs, the frontmost application from the active
// window, and the notifications on the main thread. The cases share one session and run in order;
// the last one ends the fixture.

#include "Platform/Workspace/AtspiWorkspace.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Support/DesktopSession.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

namespace Platform {
namespace {

class AtspiWorkspaceTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            session = new Testing::DesktopSession({});
        } catch (const std::exception& error) {
            startError = error.what();
            return;
        }
        session->exportToThisProcess();
        layer = std::make_shared<AtspiAccessibility>(AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
        executor = new ManualExecutor;
        workspace = new AtspiWorkspace({
            .accessibility = layer,
            .mainThread = std::make_shared<ExecutorMainThread>(executor->executor()),
            .entries = std::make_shared<DesktopEntries>(
                DesktopEntries::Parameters{.dataDirs = {session->dataHome()}, .locale = "C"}),
        });
        workspace->onActivated([](const std::optional<RunningApplication>& application) {
            activations.push_back(application);
            mainThreadSeen = std::this_thread::get_id();
        });
        workspace->onTerminated([](const RunningApplication& application) { terminations.push_back(application); });
    }
    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
    }
    static void TearDownTestSuite() {
        delete workspace;
        workspace = nullptr;
        layer.reset();
        delete executor;
        executor = nullptr;
        delete session;
        session = nullptr;
    }

    // Runs the main thread's work until `condition` holds (bounded: the desktop answers in real time).
    static bool mainThreadUntil(const std::function<bool()>& condition) {
        return Testing::DesktopSession::waitUntil(
            [&] {
                executor->drain();
                return condition();
            },
            10.0);
    }

    static RunningApplication fixture() {
        return RunningApplication{
            .pid = session->fixturePid(),
            .id = "org.tolvi.DesktopFixture",
            .localizedName = "Desktop Fixture",
            .version = std::nullopt,
            .executableName = "DesktopFixture",
        };
    }

    static inline std::string startError;
    static inline Testing::DesktopSession* session = nullptr;
    static inline std::shared_ptr<AtspiAccessibility> layer;
    static inline ManualExecutor* executor = nullptr;
    static inline AtspiWorkspace* workspace = nullptr;
    static inline std::vector<std::optional<RunningApplication>> activations;
    static inline std::vector<RunningApplication> terminations;
    static inline std::thread::id mainThreadSeen;
};

TEST_F(AtspiWorkspaceTests, TheFixtureIsFrontmostWithItsDesktopEntrysIdentity) {
    std::optional<RunningApplication> frontmost;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return (frontmost = workspace->frontmostApplication()).has_value(); }, 20.0))
        << session->logs();
    EXPECT_EQ(*frontmost, fixture());
    EXPECT_EQ(workspace->application(session->fixturePid()), fixture());
    const auto running = workspace->runningApplications();
    EXPECT_NE(std::find(running.begin(), running.end(), fixture()), running.end());
    EXPECT_FALSE(workspace->hasTerminated(session->fixturePid()));
    EXPECT_EQ(workspace->application(0x7ffffff0), std::nullopt);
}

TEST_F(AtspiWorkspaceTests, AnswersWithoutWaitingForTheLayersThread) {
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return workspace->frontmostApplication().has_value(); }, 20.0))
        << session->logs();
    // The layer's thread is held until the answers are in: a query that waited on the bus would
    // only get its fallback, nothing, once its wait limit passed.
    std::promise<void> busy;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] {
        layer->perform([&] {
            busy.set_value();
            released.wait();
        });
    });
    busy.get_future().wait();
    const auto frontmost = workspace->frontmostApplication();
    const auto running = workspace->runningApplications();
    const auto byPid = workspace->application(session->fixturePid());
    release.set_value();
    holder.join();
    EXPECT_EQ(frontmost, fixture());
    EXPECT_NE(std::find(running.begin(), running.end(), fixture()), running.end());
    EXPECT_EQ(byPid, fixture());
}

TEST_F(AtspiWorkspaceTests, AHiddenWindowLeavesNoFrontmostApplicationAndTellsTheMainThread) {
    ASSERT_TRUE(workspace->frontmostApplication());
    activations.clear();
    session->command("hide");
    EXPECT_TRUE(mainThreadUntil([] { return !activations.empty(); }));
    EXPECT_EQ(activations, (std::vector<std::optional<RunningApplication>>{std::nullopt}));
    EXPECT_EQ(mainThreadSeen, std::this_thread::get_id());
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);
    // Still running, with a window that is not active.
    EXPECT_EQ(workspace->application(session->fixturePid()), fixture());
}

TEST_F(AtspiWorkspaceTests, AnEndedApplicationIsNotifiedAndGone) {
    terminations.clear();
    const RunningApplication ended = fixture();  // the session forgets the pid once it has quit
    session->quitFixture();
    EXPECT_TRUE(mainThreadUntil([] { return !terminations.empty(); }));
    EXPECT_EQ(terminations, std::vector<RunningApplication>{ended});
    EXPECT_TRUE(workspace->hasTerminated(*ended.pid));
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);
    EXPECT_EQ(workspace->application(*ended.pid), std::nullopt);
    const auto running = workspace->runningApplications();
    EXPECT_EQ(std::find(running.begin(), running.end(), ended), running.end());
}

}  // namespace
}  // namespace Platform
