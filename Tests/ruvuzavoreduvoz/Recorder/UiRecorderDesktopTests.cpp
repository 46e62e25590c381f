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

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

// Where two walks' nodes first differ, for a failure message.
std::string difference(const std::vector<AccessibilityTreeNode>& a, const std::vector<AccessibilityTreeNode>& b) {
    const auto describe = [](const AccessibilityTreeNode& node) {
        std::string text = node.role + " \"" + node.text.substr(0, 60) + "\"";
        if (node.bounds)
            text += " at " + std::to_string(node.bounds->left) + "," + std::to_string(node.bounds->top) + " " +
                    std::to_string(node.bounds->width) + "x" + std::to_string(node.bounds->height);
        if (node.lines) text += ", " + std::to_string(node.lines->size()) + " lines";
        return text;
    };
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (!(a[i] == b[i])) return "node " + std::to_string(i) + ": " + describe(a[i]) + " against " + describe(b[i]);
    return a.size() == b.size() ? "no difference" : std::to_string(a.size()) + " nodes against " + std::to_string(b.size());
}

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
    ASSERT_TRUE(Testing::DesktopSession::waitUntil([&] { return !secureInput->enabled(); }, 10.0));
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
// window is complete and the editor tells of no change, the next walk reads the window's place
// alone (its extents, beside the secure-entry check's look at the focused element; the layer may
// refresh its listing of the applications too) and gives that walk's nodes. After each change below,
// once the editor told of it (or the window's new place shows), the next walk gives what a recorder
// that never walked the window gives, and the walk after it reads little again.
TEST_F(UiRecorderDesktopTests, AnEditorsUnchangedWindowIsNotWalkedAgainAndEachChangeIsSeen) {
    const std::optional<Editor> started = startEditor();
    ASSERT_TRUE(started);
    const Editor& editor = *started;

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
    // Waits until the editor's content mark holds still for two seconds.
    const auto quiet = [&] {
        std::optional<std::uint64_t> mark;
        int still = 0;
        return Testing::DesktopSession::waitUntil(
            [&] {
                const auto now = layer->contentMark(editor.pid);
                still = now && now == mark ? still + 1 : 0;
                mark = now;
                return still >= 4;
            },
            60.0, 0.5);
    };
    // The walks of the quiet editor: the suite's recorder's (`first`), with `fresh` that of a
    // recorder that never walked the window, then the suite's recorder's until one reads little
    // (`last`), each giving `first`'s nodes (`same`). A read that ran out of time on a loaded machine
    // makes the next walk read in full again. The walks are tried again, at most five times, while
    // the editor, still busy with a change on a loaded machine, tells of more meanwhile (`still`), or
    // while `first` and `fresh` disagree (`agree`): on a loaded machine one element read of either
    // walk may run out of time and leave a value out. A recorder that gives other nodes than a fresh
    // one disagrees on every try.
    struct Walks {
        Walk first, fresh, last;
        bool same = true, little = false, still = false, agree = false;
    };
    const auto settledWalks = [&] {
        Walks walks;
        for (int attempt = 0; attempt < 5 && !(walks.still && walks.agree); ++attempt) {
            if (!quiet()) break;
            const auto mark = layer->contentMark(editor.pid);
            walks.first = walk();
            walks.fresh = walk(UiRecorder::make({.config = {},
                                                  .accessibility = layer,
                                                  .workspace = workspace,
                                                  .mainThread = mainThread,
                                                  .clock = clock,
                                                  .executor = executor.executor(),
                                                  .secureInput = secureInput}));
            if (!walks.first.snapshot || !walks.fresh.snapshot) continue;
            walks.agree = walks.first.snapshot->nodes == walks.fresh.snapshot->nodes;
            walks.same = true;
            walks.little = Testing::DesktopSession::waitUntil(
                [&] {
                    walks.last = walk();
                    walks.same = walks.same && walks.last.snapshot && walks.last.snapshot->nodes == walks.first.snapshot->nodes;
                    return !walks.same || (walks.last.snapshot && walks.last.messages * 4 < walks.fresh.messages);
                },
                60.0, 0.5) && walks.same;
            walks.still = layer->contentMark(editor.pid) == mark;
        }
        return walks;
    };

    // In front, proved and quiet, with a complete walk of its window. A loaded machine may take
    // several tries: the bound is one it meets.
    std::string lastTry = "the editor never showed what its content mark waits for";
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] {
            session->click(editor.x, editor.y);
            if (layer->application(editor.pid)) proveEditor(editor);
            // Until the editor has shown both marks, each round proves it again: the wait for a
            // still mark comes after.
            if (!layer->changeMark(editor.pid) || !layer->contentMark(editor.pid) || !quiet()) {
                lastTry = editorMissing(editor);
                return false;
            }
            const Walk full = walk();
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
    // Once a walk is complete, the next ones read little and give what a full walk gives.
    const Walks unchanged = settledWalks();
    ASSERT_TRUE(unchanged.first.snapshot && unchanged.fresh.snapshot) << editorMissing(editor);
    EXPECT_TRUE(unchanged.still) << "the editor told of changes during every try";
    EXPECT_TRUE(unchanged.first.snapshot->nodes == unchanged.fresh.snapshot->nodes)
        << difference(unchanged.first.snapshot->nodes, unchanged.fresh.snapshot->nodes);
    EXPECT_TRUE(unchanged.same);
    EXPECT_TRUE(unchanged.little) << unchanged.last.messages << " messages against " << unchanged.fresh.messages;
    EXPECT_LE(unchanged.last.messages, 6u);

    const auto moved = [&] {
        const pid_t mover = session->startProgram(
            "xdotool", {"/usr/bin/xdotool", "windowmove", std::to_string(editor.window.id),
                        std::to_string(editor.window.x + 60), std::to_string(editor.window.y + 40)});
        session->waitForExit(mover, 10.0);
    };
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"a scroll", [&] { session->click(editor.x, editor.y, 5); }},
        {"typing", [&] { session->pressKey("x"); }},
        {"a window moved", moved},
    };
    std::vector<AccessibilityTreeNode> last = unchanged.first.snapshot->nodes;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const auto mark = layer->contentMark(editor.pid);
        const Walk before = walk();
        change();
        // Told, or for the move, shown in the window's frame.
        EXPECT_TRUE(Testing::DesktopSession::waitUntil(
            [&] {
                if (layer->contentMark(editor.pid) != mark) return true;
                const Walk probe = walk();
                return probe.snapshot && before.snapshot && probe.snapshot->nodes != before.snapshot->nodes;
            },
            10.0, 0.2));
        // The walk after it gives what a recorder that never walked the window gives, and the walks
        // after that read little again.
        const Walks walks = settledWalks();
        ASSERT_TRUE(walks.first.snapshot && walks.fresh.snapshot) << editorMissing(editor);
        EXPECT_TRUE(walks.still) << "the editor told of changes during every try";
        EXPECT_TRUE(walks.first.snapshot->nodes == walks.fresh.snapshot->nodes)
            << difference(walks.first.snapshot->nodes, walks.fresh.snapshot->nodes);
        EXPECT_EQ(walks.first.snapshot->textContent, walks.fresh.snapshot->textContent);
        EXPECT_NE(walks.first.snapshot->nodes, last);
        last = walks.first.snapshot->nodes;
        EXPECT_TRUE(walks.same);
        EXPECT_TRUE(walks.little) << walks.last.messages << " messages against " << walks.fresh.messages;
    }
    ::kill(-editor.pid, SIGTERM);
    session->waitForExit(editor.pid, 10.0);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
