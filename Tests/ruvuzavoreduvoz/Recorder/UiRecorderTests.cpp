// The recorder's lifecycle and polling loop on the scripted accessibility service and workspace,
// in virtual time: the loop's 100 ms pauses pass only when a test advances the clock.

#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"
#include "ruvuzavoreduvoz/Recorder/RecorderTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

using Platform::AccessibilityElement;
using Platform::RunningApplication;

// A test declares its Recording before the fixture: the fixture's end stops the recorder, and the
// consumer then writes the stream's end into the recording.
struct UiRecorderFixture {
    explicit UiRecorderFixture(UiCaptureConfig config = {}) {
        workspace->launch({.pid = 100, .id = "org.example.Mail", .localizedName = "Mail"});
        mailApp = ax->addApplication(100, "Mail");
        inbox = ax->addElement(mailApp, {{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Inbox")}});
        draft = ax->addElement(mailApp, {{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Draft")}});
        ax->setFocusedWindow(mailApp, inbox);
        workspace->activate(100);
        recorder = UiRecorder::make({.config = std::move(config),
                                     .accessibility = ax,
                                     .workspace = workspace,
                                     .mainThread = mainThread,
                                     .clock = clock,
                                     .executor = executor.executor(),
                                     .processID = 1});
    }

    ~UiRecorderFixture() {
        if (recorder) {
            auto stopping = Platform::spawn(executor.executor(), recorder->stop());
            settle([&] { return stopping.isDone(); });
        }
    }

    // Runs the executor until `done`, letting the accessibility thread answer meanwhile.
    void settle(const std::function<bool()>& done) {
        for (long i = 0; i < 50'000'000; ++i) {
            executor.drain();
            if (done()) return;
            std::this_thread::yield();
        }
        FAIL() << "the recorder did not get there";
    }
    // Waits for the end of the current pass (the loop pausing), or the loop's end.
    void pass(const Platform::Task<void>* loopEnd = nullptr) {
        const int target = pauses + 1;
        settle([&] { return clock->pauses >= target || (loopEnd && loopEnd->isDone()); });
        pauses = clock->pauses;
    }
    void nextPass() {
        virtualClock->advance(UiRecorder::pollInterval);
        pass();
    }

    RecordingHandle start() {
        std::optional<RecordingHandle> handle;
        std::optional<CaptureError> error;
        auto body = [](std::shared_ptr<UiRecorder> recorder, std::optional<RecordingHandle>& handle,
                       std::optional<CaptureError>& error) -> Platform::Awaitable<void> {
            try {
                auto starting = recorder->start();
                handle.emplace(co_await std::move(starting));
            } catch (const CaptureError& e) {
                error = e;
            }
        };
        auto task = Platform::spawn(executor.executor(), body(recorder, handle, error));
        settle([&] { return task.isDone(); });
        if (error) throw *error;
        return std::move(*handle);
    }
    void stop() {
        auto task = Platform::spawn(executor.executor(), recorder->stop());
        settle([&] { return task.isDone(); });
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
    std::shared_ptr<Platform::ScriptedAccessibility> ax = std::make_shared<Platform::ScriptedAccessibility>();
    std::shared_ptr<Platform::ScriptedWorkspace> workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    AccessibilityElement mailApp{"", ""};
    AccessibilityElement inbox{"", ""};
    AccessibilityElement draft{"", ""};
    std::shared_ptr<UiRecorder> recorder;
    int pauses = 0;
};

std::vector<std::string> kinds(const std::vector<UiEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) result.emplace_back(text(event.data.eventType));
    return result;
}

std::size_t readsOf(const Platform::ScriptedAccessibility& ax, std::string_view operation) {
    auto calls = ax.calls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& call) { return call.operation == operation; }));
}

TEST(UiRecorderTests, PassesFollowApplicationsAndWindows) {
    Recording recording;
    UiRecorderFixture f;
    f.ax->set(f.inbox, "AXTitle", std::string("Inbox - bob@example.com"));
    auto handle = f.start();
    auto consumer = f.consume(handle.events, recording);

    // The first pass: the feed hears of the switch, then "app_switch" and "window_focus" of one scene.
    f.pass();
    ASSERT_EQ(kinds(recording.events), (std::vector<std::string>{"app_switch", "window_focus"}));
    EXPECT_EQ(f.recorder->activityFeed()->getCaptureParams(f.clock->now()).kind, ActivityKind::appSwitch);
    for (const auto& event : recording.events) {
        EXPECT_EQ(event.appName, "Mail");
        EXPECT_EQ(event.appID, "org.example.Mail");
        EXPECT_EQ(event.windowTitle, "Inbox - [EMAIL]");
        EXPECT_EQ(event.data.windowTitle, "Inbox - [EMAIL]");
        EXPECT_EQ(event.windowID, std::to_string(f.inbox.hash()));
        EXPECT_EQ(event.timestamp, f.clock->now());
    }
    EXPECT_NE(recording.events[0].eventID, recording.events[1].eventID);

    // The same window again: nothing.
    f.nextPass();
    EXPECT_EQ(recording.events.size(), 2u);

    // Another window of the same application, then a new title: "window_focus" only.
    f.ax->setFocusedWindow(f.mailApp, f.draft);
    f.nextPass();
    f.ax->set(f.draft, "AXTitle", std::string("Draft 2"));
    f.nextPass();
    ASSERT_EQ(recording.events.size(), 4u);
    EXPECT_EQ(kinds(recording.events)[2], "window_focus");
    EXPECT_EQ(recording.events[2].windowTitle, "Draft");
    EXPECT_EQ(recording.events[3].windowTitle, "Draft 2");
    EXPECT_EQ(recording.events[3].windowID, std::to_string(f.draft.hash()));

    // No focused window: an empty title and no window id.
    f.ax->setFocusedWindow(f.mailApp, std::nullopt);
    f.nextPass();
    ASSERT_EQ(recording.events.size(), 5u);
    EXPECT_EQ(recording.events[4].windowTitle, "");
    EXPECT_EQ(recording.events[4].windowID, std::nullopt);

    // An excluded application, then back: never read, and no event on return.
    f.ax->setFocusedWindow(f.mailApp, f.draft);
    f.nextPass();
    ASSERT_EQ(recording.events.size(), 6u);
    f.workspace->launch({.pid = 200, .id = "org.keepassxc.KeePassXC", .localizedName = "KeePassXC"});
    auto vault = f.ax->addApplication(200, "KeePassXC");
    f.ax->setFocusedWindow(vault, f.ax->addElement(vault, {{"AXTitle", std::string("Vault")}}));
    f.workspace->activate(200);
    f.ax->clearCalls();
    f.nextPass();
    EXPECT_EQ(readsOf(*f.ax, "application"), 0u);
    f.workspace->activate(100);
    f.nextPass();
    EXPECT_EQ(recording.events.size(), 6u);

    // A private browser window, then back to the mail window: nothing, then both events again.
    f.workspace->launch({.pid = 300, .id = "com.google.Chrome", .localizedName = "Chrome"});
    auto browser = f.ax->addApplication(300, "Chrome");
    f.ax->setFocusedWindow(browser, f.ax->addElement(browser, {{"AXTitle", std::string("New Incognito Tab")}}));
    f.workspace->activate(300);
    f.nextPass();
    EXPECT_EQ(recording.events.size(), 6u);
    f.workspace->activate(100);
    f.nextPass();
    ASSERT_EQ(kinds(recording.events).size(), 8u);
    EXPECT_EQ(kinds(recording.events)[6], "app_switch");
    EXPECT_EQ(kinds(recording.events)[7], "window_focus");

    // An application without an identifier is known by its process.
    f.workspace->launch({.pid = 400, .localizedName = "Tool"});
    auto tool = f.ax->addApplication(400, "Tool");
    f.ax->setFocusedWindow(tool, f.ax->addElement(tool, {{"AXTitle", std::string("Main")}}));
    f.workspace->activate(400);
    f.nextPass();
    ASSERT_EQ(recording.events.size(), 10u);
    EXPECT_EQ(recording.events[8].appID, "pid:400");

    // The recorder's own process is never read.
    f.workspace->launch({.pid = 1, .id = "org.tolvi.Tolvi", .localizedName = "Tolvi"});
    f.workspace->activate(1);
    f.ax->clearCalls();
    f.nextPass();
    EXPECT_EQ(readsOf(*f.ax, "application"), 0u);
    EXPECT_EQ(recording.events.size(), 10u);

    f.stop();
    f.settle([&] { return recording.ended; });
    EXPECT_FALSE(recording.error);
}

TEST(UiRecorderTests, TheSwitchesDecideWhichEventsAreMade) {
    struct Case {
        bool appSwitch;
        bool windowFocus;
        std::vector<std::string> expected;
        bool signalled;
    };
    const Case cases[] = {
        {true, true, {"app_switch", "window_focus"}, true},
        {false, true, {"window_focus"}, false},
        {true, false, {"app_switch"}, true},
    };
    for (const auto& c : cases) {
        UiCaptureConfig config;
        config.captureAppSwitch = c.appSwitch;
        config.captureWindowFocus = c.windowFocus;
        Recording recording;
        UiRecorderFixture f(config);
        auto handle = f.start();
        auto consumer = f.consume(handle.events, recording);
        f.pass();
        EXPECT_EQ(kinds(recording.events), c.expected);
        EXPECT_EQ(f.recorder->activityFeed()->getCaptureParams(f.clock->now()).kind == ActivityKind::appSwitch,
                  c.signalled);
    }
}

TEST(UiRecorderTests, WithdrawnPermissionEndsTheRecordingUntilStopped) {
    Recording recording;
    Recording second;
    UiRecorderFixture f;
    auto handle = f.start();
    auto consumer = f.consume(handle.events, recording);
    f.pass();
    ASSERT_EQ(recording.events.size(), 2u);

    f.ax->setTrusted(false);
    f.virtualClock->advance(UiRecorder::pollInterval);
    f.settle([&] { return recording.ended; });
    ASSERT_EQ(recording.events.size(), 3u);
    EXPECT_EQ(recording.events[2].data.eventType, EventType::gap);
    EXPECT_EQ(recording.events[2].data.gap, GapCause::permission);
    EXPECT_EQ(recording.events[2].appID, std::nullopt);
    EXPECT_EQ(recording.error, CaptureError::permission());
    EXPECT_EQ(f.recorder->checkPermissions().accessibility, false);

    // Not trusted: `permission`; trusted again but never stopped: `system(-1)`.
    EXPECT_THROW(f.start(), CaptureError);
    f.ax->setTrusted(true);
    try {
        f.start();
        ADD_FAILURE() << "a start before stop() was accepted";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error, CaptureError::system(-1));
    }
    f.stop();

    // After stop() a new recording sees the same window afresh.
    auto again = f.start();
    auto secondConsumer = f.consume(again.events, second);
    f.pass();
    ASSERT_FALSE(second.events.empty());
    EXPECT_EQ(second.events[0].data.eventType, EventType::appSwitch);
}

TEST(UiRecorderTests, AFullBufferEndsTheStreamWithOverflow) {
    UiCaptureConfig config;
    config.maxBufferSize = 1;
    Recording recording;
    Recording second;
    UiRecorderFixture f(config);
    auto handle = f.start();
    f.pass();  // "app_switch" fills the buffer, "window_focus" is refused

    auto consumer = f.consume(handle.events, recording);
    f.settle([&] { return recording.ended; });
    EXPECT_EQ(kinds(recording.events), (std::vector<std::string>{"app_switch"}));
    EXPECT_EQ(recording.error, CaptureError::overflow());

    // The recorder took itself out of recording: a start is accepted again.
    auto again = f.start();
    auto secondConsumer = f.consume(again.events, second);
    f.pass();
    ASSERT_FALSE(second.events.empty());
    EXPECT_EQ(second.events[0].data.eventType, EventType::appSwitch);
}

TEST(UiRecorderTests, ConcurrentStopsBothReturnAfterTheLoopEnded) {
    Recording recording;
    UiRecorderFixture f;
    // The loop is inside its identity read when the stops come.
    f.ax->holdReads();
    auto handle = f.start();
    auto consumer = f.consume(handle.events, recording);
    f.ax->waitForHeldReads(1);
    auto first = Platform::spawn(f.executor.executor(), handle.stop());
    auto second = Platform::spawn(f.executor.executor(), f.recorder->stop());
    // The read's caller is cancelled at once; both stops return once the loop has ended, while the
    // operation itself still waits at the gate.
    f.settle([&] { return first.isDone() && second.isDone(); });
    EXPECT_TRUE(recording.ended);
    f.ax->releaseReads();
    EXPECT_TRUE(recording.events.empty());
    EXPECT_FALSE(recording.error);

    // A stop of a stopped recorder returns at once.
    auto third = Platform::spawn(f.executor.executor(), f.recorder->stop());
    f.executor.drain();
    EXPECT_TRUE(third.isDone());
}

TEST(UiRecorderTests, AnIdentityReadThatTimesOutEmitsNothing) {
    Recording recording;
    UiRecorderFixture f;
    f.ax->holdReads();
    auto handle = f.start();
    auto consumer = f.consume(handle.events, recording);
    f.ax->waitForHeldReads(1);
    f.virtualClock->advance(UiRecorder::identityTimeout);
    f.pass();
    EXPECT_TRUE(recording.events.empty());
    EXPECT_FALSE(recording.ended);
    f.ax->releaseReads();
    // The next pass reads again and sees the window as new. The released operation may still hold
    // the slot for a moment, which the pass waits out in 5 ms steps of virtual time.
    f.virtualClock->advance(UiRecorder::pollInterval);
    const int target = f.pauses + 1;
    for (int i = 0; f.clock->pauses < target; ++i) {
        ASSERT_LT(i, 10'000'000) << "the pass did not end";
        f.executor.drain();
        if (i % 1000 == 999) f.virtualClock->advance(0.005);
        std::this_thread::yield();
    }
    EXPECT_EQ(kinds(recording.events), (std::vector<std::string>{"app_switch", "window_focus"}));
}

TEST(UiRecorderTests, AWindowOfTheFrontApplicationThatCannotBeReadIsNoSwitch) {
    // A busy application answers a poll late: its window, or the window's attributes, come back
    // unread. That names no other window, so it makes no focus event and no switch back after it.
    Recording recording;
    UiRecorderFixture f;
    auto handle = f.start();
    auto consumer = f.consume(handle.events, recording);
    f.pass();
    ASSERT_EQ(kinds(recording.events), (std::vector<std::string>{"app_switch", "window_focus"}));

    f.ax->setFailing(f.inbox, true);
    f.nextPass();
    f.ax->setFailing(f.mailApp, true);
    f.nextPass();
    f.ax->setFailing(f.mailApp, false);
    f.ax->setFailing(f.inbox, false);
    f.nextPass();
    EXPECT_EQ(recording.events.size(), 2u) << ::testing::PrintToString(kinds(recording.events));

    // A window that is read is still followed.
    f.ax->setFocusedWindow(f.mailApp, f.draft);
    f.nextPass();
    ASSERT_EQ(recording.events.size(), 3u);
    EXPECT_EQ(recording.events.back().windowTitle, "Draft");
}

// An application that tells of its changes is read again only after one, and the events are those
// of a read at every pass: the same script, played with an application that tells and one that does
// not, gives the same events, and the one that tells costs no read on a quiet pass.
TEST(UiRecorderTests, AnApplicationThatTellsOfItsChangesIsReadOnlyAfterOne) {
    struct Step {
        std::string what;
        std::function<void(UiRecorderFixture&)> change;
        bool quiet;  // nothing changed: the application that tells is not read
    };
    const std::vector<Step> steps{
        {"nothing", [](UiRecorderFixture&) {}, true},
        {"another window", [](UiRecorderFixture& f) { f.ax->setFocusedWindow(f.mailApp, f.draft); }, false},
        {"nothing again", [](UiRecorderFixture&) {}, true},
        {"busy", [](UiRecorderFixture& f) { f.ax->setFailing(f.mailApp, true); }, true},
        {"answering", [](UiRecorderFixture& f) { f.ax->setFailing(f.mailApp, false); }, true},
        {"renamed", [](UiRecorderFixture& f) { f.ax->set(f.draft, "AXTitle", std::string("Draft 2")); }, false},
        {"another application",
         [](UiRecorderFixture& f) {
             auto tool = f.ax->addApplication(400, "Tool");
             f.ax->setFocusedWindow(tool, f.ax->addElement(tool, {{"AXTitle", std::string("Main")}}));
             f.workspace->launch({.pid = 400, .localizedName = "Tool"});
             f.workspace->activate(400);
         },
         false},
        {"back", [](UiRecorderFixture& f) { f.workspace->activate(100); }, false},
        {"back and quiet", [](UiRecorderFixture&) {}, true},
    };
    const auto play = [&](bool telling, std::vector<std::size_t>& reads) {
        Recording recording;
        UiRecorderFixture f;
        f.ax->tellChanges(f.mailApp, telling);
        auto handle = f.start();
        auto consumer = f.consume(handle.events, recording);
        f.pass();
        bool resting = false;  // the last pass found the application that tells unchanged
        for (const Step& step : steps) {
            step.change(f);
            f.ax->clearCalls();
            f.virtualClock->advance(UiRecorder::pollInterval);
            // Then the loop rests until the application tells of a change, or until the recheck.
            if (resting && step.quiet) f.virtualClock->advance(UiRecorder::unchangedRecheck - UiRecorder::pollInterval);
            f.pass();
            resting = telling && step.quiet;
            reads.push_back(readsOf(*f.ax, "application"));
        }
        f.stop();
        f.settle([&] { return recording.ended; });
        std::vector<std::string> seen;
        for (const UiEvent& event : recording.events)
            seen.push_back(std::string(text(event.data.eventType)) + " " + event.appID.value_or("-") + " " +
                           event.windowTitle.value_or("-") + " " +
                           event.windowID.value_or("-"));
        return seen;
    };
    std::vector<std::size_t> tellingReads, silentReads;
    const std::vector<std::string> telling = play(true, tellingReads);
    const std::vector<std::string> silent = play(false, silentReads);
    EXPECT_EQ(telling, silent);
    EXPECT_EQ(telling.size(), 8u) << ::testing::PrintToString(telling);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(silentReads[i], 1u) << steps[i].what;
        EXPECT_EQ(tellingReads[i], steps[i].quiet ? 0u : 1u) << steps[i].what;
    }
}

// Once the application in front was found unchanged, the loop rests: it passes again as soon as the
// service tells of a change or the workspace of another application in front, and otherwise only
// after the recheck.
TEST(UiRecorderTests, TheLoopRestsWhileTheApplicationInFrontIsUnchanged) {
    Recording recording;
    UiRecorderFixture f;
    f.ax->tellChanges(f.mailApp, true);
    auto notes = f.ax->addApplication(200, "Notes");
    f.ax->setFocusedWindow(notes, f.ax->addElement(notes, {{"AXTitle", std::string("List")}}));
    f.ax->tellChanges(notes, true);
    f.workspace->launch({.pid = 200, .id = "org.example.Notes", .localizedName = "Notes"});
    auto handle = f.start();
    auto consumer = f.consume(handle.events, recording);
    f.pass();      // reads the window
    f.nextPass();  // finds it unchanged
    ASSERT_EQ(recording.events.size(), 2u);
    const auto passes = [&] { return readsOf(*f.ax, "isTrusted"); };
    const auto rest = [&] {
        f.ax->clearCalls();
        f.virtualClock->advance(UiRecorder::pollInterval);  // the pause after the pass
        EXPECT_EQ(passes(), 0u);
    };

    // Nothing told: no pass until the recheck, and that one reads nothing.
    rest();
    f.virtualClock->advance(UiRecorder::unchangedRecheck - UiRecorder::pollInterval * 1.5);
    EXPECT_EQ(passes(), 0u);
    f.virtualClock->advance(UiRecorder::pollInterval);
    f.pass();
    EXPECT_EQ(passes(), 1u);
    EXPECT_EQ(readsOf(*f.ax, "application"), 0u);

    // A change the application tells of ends the rest at once.
    rest();
    f.ax->set(f.inbox, "AXTitle", std::string("Inbox (1)"));
    f.pass();
    EXPECT_EQ(passes(), 1u);
    ASSERT_EQ(recording.events.size(), 3u);
    EXPECT_EQ(recording.events.back().windowTitle, "Inbox (1)");

    // So does another application in front.
    f.nextPass();  // unchanged again
    rest();
    f.workspace->activate(200);
    f.pass();
    EXPECT_EQ(passes(), 1u);
    ASSERT_EQ(recording.events.size(), 5u);
    EXPECT_EQ(recording.events.back().windowTitle, "List");

    // And so does a change of trust, which ends the recording.
    f.nextPass();
    rest();
    f.ax->setTrusted(false);
    f.settle([&] { return recording.ended; });
    EXPECT_TRUE(recording.error);
}

TEST(UiRecorderTests, AReleasedRecordersLoopEnds) {
    Recording recording;
    UiRecorderFixture f;
    {
        auto handle = f.start();
        f.consume(handle.events, recording);
        f.pass();
    }
    f.recorder.reset();
    f.settle([&] { return recording.ended; });
    f.ax->clearCalls();
    f.virtualClock->advance(UiRecorder::pollInterval);
    f.executor.drain();
    EXPECT_EQ(readsOf(*f.ax, "isTrusted"), 0u);
    EXPECT_EQ(f.virtualClock->pendingTimers(), 1u);  // only the finished read's deadline timer is left
}

TEST(UiRecorderTests, CurrentApplicationAndForegroundAskTheWorkspace) {
    UiRecorderFixture f;
    f.workspace->launch({.pid = 100, .id = "org.example.Mail", .localizedName = "Mail", .version = "2.1",
                         .executableName = "mail"});
    std::optional<UiApplication> current;
    std::optional<Foreground> plain;
    std::optional<Foreground> full;
    auto body = [](UiRecorderFixture& f, std::optional<UiApplication>& current, std::optional<Foreground>& plain,
                   std::optional<Foreground>& full) -> Platform::Awaitable<void> {
        auto asking = f.recorder->currentApplication();
        current = co_await std::move(asking);
        auto bare = f.recorder->foreground(false);
        plain = co_await std::move(bare);
        auto rich = f.recorder->foreground(true);
        full = co_await std::move(rich);
    };
    auto task = Platform::spawn(f.executor.executor(), body(f, current, plain, full));
    f.settle([&] { return task.isDone(); });
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, "org.example.Mail");
    EXPECT_EQ(current->name, "Mail");
    EXPECT_EQ(plain, (Foreground{.pid = 100, .id = "org.example.Mail", .name = "Mail"}));
    EXPECT_EQ(full, (Foreground{.pid = 100, .id = "org.example.Mail", .name = "Mail", .version = "2.1",
                                .executable = "mail"}));
}

}  // namespace
}  // namespace ruvuzavoreduvoz
