// A recording of the Qt fixture's window through the AT-SPI layer and workspace on a real desktop
// (Tests/Support/DesktopSession). Passes are driven in virtual time; only the desktop's answers
// come in real time.

#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Accessibility/AtspiSecureInput.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/AtspiWorkspace.hpp"
#include "Support/AtspiDesktopTest.hpp"
#include "ruvuzavoreduvoz/Recorder/RecorderTestSupport.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <thread>

namespace ruvuzavoreduvoz {
namespace {

class UiRecorderDesktopTests : public Testing::AtspiDesktopTest {
protected:
    // One session and one layer for the suite; each case has its own recorder, in its own virtual time.
    static void SetUpTestSuite() { startDesktop({.labels = 3}); }

    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
        workspace = std::make_shared<Platform::AtspiWorkspace>(Platform::AtspiWorkspace::Parameters{
            .accessibility = layer,
            .mainThread = mainThread,
            .entries = std::make_shared<Platform::DesktopEntries>(
                Platform::DesktopEntries::Parameters{.dataDirs = {session->dataHome()}, .locale = "C"}),
        });
        secureInput = std::make_shared<Platform::AtspiSecureInput>(layer);
        recorder = UiRecorder::make({.config = {},
                                     .accessibility = layer,
                                     .workspace = workspace,
                                     .mainThread = mainThread,
                                     .clock = clock,
                                     .executor = executor.executor(),
                                     .secureInput = secureInput});
    }

    void TearDown() override {
        if (recorder) {
            auto stopping = Platform::spawn(executor.executor(), recorder->stop());
            settle([&] { return stopping.isDone(); });
        }
        recorder.reset();
        workspace.reset();
    }

    // Runs the executor until `done` (bounded): the desktop answers on its own threads meanwhile.
    void settle(const std::function<bool()>& done) {
        const bool reached = Testing::DesktopSession::waitUntil(
            [&] {
                executor.drain();
                return done();
            },
            20.0, 0.001);
        if (!reached) ADD_FAILURE() << "the recorder did not get there";
    }
    void nextPass() {
        const int target = clock->pauses + 1;
        virtualClock->advance(UiRecorder::pollInterval);
        settle([&] { return clock->pauses >= target; });
    }

    RecordingHandle start() {
        std::optional<RecordingHandle> handle;
        auto body = [](std::shared_ptr<UiRecorder> recorder, std::optional<RecordingHandle>& handle) -> Platform::Awaitable<void> {
            auto starting = recorder->start();
            handle.emplace(co_await std::move(starting));
        };
        auto task = Platform::spawn(executor.executor(), body(recorder, handle));
        settle([&] { return task.isDone(); });
        if (!handle) throw std::runtime_error("the recording did not start");
        return std::move(*handle);
    }

    Platform::Task<void> consume(Platform::Stream<UiEvent> events, Recording& recording) {
        return ruvuzavoreduvoz::consume(executor, std::move(events), recording);
    }

    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> virtualClock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &executor});
    std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>(virtualClock);
    std::shared_ptr<Platform::MainThread> mainThread =
        std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    std::shared_ptr<Platform::AtspiWorkspace> workspace;
    std::shared_ptr<Platform::AtspiSecureInput> secureInput;
    std::shared_ptr<UiRecorder> recorder;

    struct Outcome {
        std::optional<TreeSnapshot> snapshot;
        std::optional<CaptureError> error;
    };
    Outcome snapshot(TreeWalkerConfig config = {}, std::shared_ptr<UiRecorder> by = nullptr) {
        Outcome outcome;
        auto body = [](std::shared_ptr<UiRecorder> recorder, Outcome& outcome,
                       TreeWalkerConfig config) -> Platform::Awaitable<void> {
            try {
                auto taking = recorder->snapshot(std::move(config));
                outcome.snapshot.emplace(co_await std::move(taking));
            } catch (const CaptureError& error) {
                outcome.error = error;
            }
        };
        auto task = Platform::spawn(executor.executor(), body(by ? by : recorder, outcome, std::move(config)));
        settle([&] { return task.isDone(); });
        return outcome;
    }
};

TEST_F(UiRecorderDesktopTests, RecordsTheFixturesWindowItsRetitleAndTheWithdrawnPermission) {
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return layer->application(session->fixturePid()).has_value(); }, 20.0))
        << session->logs();
    auto handle = start();
    Recording recording;
    auto consumer = consume(handle.events, recording);
    // The first pass runs at once.
    settle([&] { return clock->pauses >= 1; });
    ASSERT_EQ(recording.events.size(), 2u) << session->logs();
    for (const UiEvent& event : recording.events) {
        EXPECT_EQ(event.appID, "org.tolvi.DesktopFixture");
        EXPECT_EQ(event.appName, "Desktop Fixture");
        EXPECT_EQ(event.windowTitle, "Fixture Form");
        ASSERT_TRUE(event.windowID);
        EXPECT_EQ(event.windowID, recording.events[0].windowID);
        EXPECT_NE(*event.windowID, "0");
    }
    EXPECT_EQ(recording.events[0].data.eventType, EventType::appSwitch);
    EXPECT_EQ(recording.events[1].data.eventType, EventType::windowFocus);

    // Nothing changed: nothing more.
    nextPass();
    EXPECT_EQ(recording.events.size(), 2u);

    session->command("title Renamed Form");
    nextPass();
    ASSERT_EQ(recording.events.size(), 3u);
    EXPECT_EQ(recording.events[2].data.eventType, EventType::windowFocus);
    EXPECT_EQ(recording.events[2].windowTitle, "Renamed Form");
    EXPECT_EQ(recording.events[2].windowID, recording.events[0].windowID);

    session->setAccessibility(false);
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return !recorder->checkPermissions().accessibility; }, 10.0));
    virtualClock->advance(UiRecorder::pollInterval);
    settle([&] { return recording.ended; });
    ASSERT_EQ(recording.events.size(), 4u);
    EXPECT_EQ(recording.events[3].data.eventType, EventType::gap);
    EXPECT_EQ(recording.events[3].data.gap, GapCause::permission);
    EXPECT_EQ(recording.error, CaptureError::permission());

    // As it was, for the next case.
    session->command("title Fixture Form");
    session->setAccessibility(true);
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return recorder->checkPermissions().accessibility; }, 10.0));
}

TEST_F(UiRecorderDesktopTests, SnapshotsTheFixturesWindowAndRefusesAFocusedPasswordAndAHiddenWindow) {
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return layer->application(session->fixturePid()).has_value(); }, 20.0))
        << session->logs();
    // The window's identity as the polling loop reads it.
    auto handle = start();
    Recording recording;
    auto consumer = consume(handle.events, recording);
    settle([&] { return recording.events.size() >= 2; });
    ASSERT_EQ(recording.events.size(), 2u);
    const UiEvent focus = recording.events[1];
    auto stopping = Platform::spawn(executor.executor(), recorder->stop());
    settle([&] { return stopping.isDone() && consumer.isDone(); });

    const Outcome taken = snapshot();
    ASSERT_TRUE(taken.snapshot) << (taken.error ? taken.error->what() : "");
    const TreeSnapshot& window = *taken.snapshot;
    EXPECT_EQ(window.appID, "org.tolvi.DesktopFixture");
    EXPECT_EQ(window.appName, "Desktop Fixture");
    EXPECT_EQ(window.windowTitle, "Fixture Form");
    EXPECT_EQ(window.windowID, focus.windowID);
    EXPECT_TRUE(window.contains(focus));
    EXPECT_EQ(window.browserURL, "https://example.com/form?step=1");
    EXPECT_EQ(window.windowBounds, (NodeBounds{0, 0, 1, 1}));
    bool webArea = false;
    std::vector<std::string> labels;
    for (const AccessibilityTreeNode& node : window.nodes) {
        webArea = webArea || node.role == "AXWebArea";
        EXPECT_NE(node.subrole, "AXSecureTextField");
        EXPECT_EQ(node.text.find("correct horse"), std::string::npos);
        if (node.role == "AXStaticText") labels.push_back(node.text);
    }
    EXPECT_TRUE(webArea);
    EXPECT_EQ(labels, (std::vector<std::string>{"Fixture label", "L0", "L1", "L2"}));

    session->command("focus password");
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return secureInput->enabled(); }, 10.0));
    const Outcome secret = snapshot();
    ASSERT_TRUE(secret.error);
    EXPECT_EQ(*secret.error, CaptureError::protectedInput());

    session->command("focus address");
    session->command("hide");
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            executor.drain();
            return !workspace->frontmostApplication();
        },
        10.0));
    const Outcome hidden = snapshot();
    ASSERT_TRUE(hidden.error);
    EXPECT_EQ(*hidden.error, CaptureError::noForeground());
}

// gedit in front (after the fixture's cases, which end with its window hidden): once a walk of its
// window is complete and the editor tells of no change, the next walk reads the window's frame and
// names alone and gives that walk's nodes. After each change below, once the editor told of it (or
// the window's new place shows), the next walk gives what a recorder that never walked the window
// gives, and the walk after it reads little again.
TEST_F(UiRecorderDesktopTests, AnEditorsUnchangedWindowIsNotWalkedAgainAndEachChangeIsSeen) {
    const std::string document = session->dataHome() + "/promenade.txt";
    {
        std::ofstream out(document);
        for (int i = 0; i < 300; ++i) out << "Line " << i << ": the harbour promenade's survey, second reading.\n";
    }
    const pid_t editor = session->startProgram("gedit", {"/usr/bin/gedit", "--standalone", document});
    const std::optional<Testing::DesktopSession::Window> shown = session->largestWindow(editor, 200, 30.0);
    ASSERT_TRUE(shown) << session->programLog("gedit");
    const int x = shown->x + shown->width / 2;
    const int y = shown->y + shown->height / 2;

    // Bounds on the whole screen, so that a move shows in them; time enough for every line.
    TreeWalkerConfig config;
    config.timeout = 10;
    config.lineBoundsTimeBudget = 10;
    config.monitorWidth = 1600;
    config.monitorHeight = 1200;
    struct Walk {
        std::optional<TreeSnapshot> snapshot;
        std::uint64_t messages = 0;
    };
    const auto walk = [&](std::shared_ptr<UiRecorder> by = nullptr) {
        const std::uint64_t before = layer->messagesSent();
        Outcome outcome = snapshot(config, std::move(by));
        return Walk{std::move(outcome.snapshot), layer->messagesSent() - before};
    };
    // Waits until the editor's content mark holds still for a moment.
    const auto quiet = [&] {
        std::optional<std::uint64_t> mark, previous;
        return Testing::DesktopSession::waitUntil(
            [&] {
                previous = std::exchange(mark, layer->contentMark(editor));
                return mark && mark == previous;
            },
            30.0, 0.5);
    };

    // In front, proved and quiet; then a complete walk, and the next one reads little. A loaded
    // machine may take several tries: the bound is one it meets.
    Walk full;
    std::string lastTry = "the editor's content mark never held still";
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            session->click(x, y);
            if (!quiet()) return false;
            full = walk();
            if (!full.snapshot) {
                lastTry = "the walk failed";
                return false;
            }
            lastTry = "the walk gave " + std::to_string(full.snapshot->nodeCount) + " nodes of \"" +
                      full.snapshot->windowTitle + "\"" + (full.snapshot->truncated ? ", cut short" : "");
            return !full.snapshot->truncated && full.snapshot->nodeCount > 10 &&
                   full.snapshot->windowTitle.find("promenade") != std::string::npos;
        },
        180.0, 0.5))
        << lastTry << "\n" << session->programLog("gedit");
    // A read that ran out of time on a loaded machine makes the next walk read in full again: the
    // walks go on until one reads little, and every one gives the same nodes.
    Walk reused;
    EXPECT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            reused = walk();
            EXPECT_TRUE(reused.snapshot && reused.snapshot->nodes == full.snapshot->nodes);
            return reused.snapshot && reused.messages * 4 < full.messages;
        },
        60.0, 0.5))
        << reused.messages << " messages against " << full.messages;
    ASSERT_TRUE(reused.snapshot);

    const auto moved = [&] {
        const pid_t mover = session->startProgram(
            "xdotool", {"/usr/bin/xdotool", "windowmove", std::to_string(shown->id), std::to_string(shown->x + 60),
                        std::to_string(shown->y + 40)});
        session->waitForExit(mover, 10.0);
    };
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"a scroll", [&] { session->click(x, y, 5); }},
        {"typing", [&] { session->pressKey("x"); }},
        {"a window moved", moved},
    };
    std::vector<AccessibilityTreeNode> last = reused.snapshot->nodes;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const auto mark = layer->contentMark(editor);
        const Walk before = walk();
        change();
        // Told, or for the move, shown in the window's frame.
        EXPECT_TRUE(Testing::DesktopSession::waitUntil(
            [&] {
                if (layer->contentMark(editor) != mark) return true;
                const Walk probe = walk();
                return probe.snapshot && probe.snapshot->nodes != before.snapshot->nodes;
            },
            10.0, 0.2));
        ASSERT_TRUE(quiet());
        const Walk next = walk();
        const Walk fresh = walk(UiRecorder::make({.config = {},
                                                  .accessibility = layer,
                                                  .workspace = workspace,
                                                  .mainThread = mainThread,
                                                  .clock = clock,
                                                  .executor = executor.executor(),
                                                  .secureInput = secureInput}));
        ASSERT_TRUE(next.snapshot && fresh.snapshot);
        EXPECT_EQ(next.snapshot->nodes, fresh.snapshot->nodes);
        EXPECT_EQ(next.snapshot->textContent, fresh.snapshot->textContent);
        EXPECT_NE(next.snapshot->nodes, last);
        last = next.snapshot->nodes;
        Walk after;
        EXPECT_TRUE(Testing::DesktopSession::waitUntil(
            [&] {
                after = walk();
                EXPECT_TRUE(after.snapshot && after.snapshot->nodes == next.snapshot->nodes);
                return after.snapshot && after.messages * 4 < fresh.messages;
            },
            60.0, 0.5))
            << after.messages << " messages against " << fresh.messages;
    }
    ::kill(-editor, SIGTERM);
    session->waitForExit(editor, 10.0);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
