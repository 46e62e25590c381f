// Snapshots of a window on the scripted accessibility service and workspace, in virtual time: every
// refusal of the error table, the assembly of the snapshot, and the chain of the focused element's
// ancestors. A tap in front of the scripted service changes the desktop while a walk is under way.

#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"
#include "ruvuzavoreduvoz/Recorder/RecorderTestSupport.hpp"
#include "Support/ForwardingAccessibility.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

namespace ruvuzavoreduvoz {
namespace {

using Platform::AccessibilityElement;
using Platform::AccessibilityPoint;
using Platform::AccessibilityReading;
using Platform::AccessibilitySize;
using Attributes = Platform::ScriptedAccessibility::Attributes;

// Passes every call to the scripted service; `beforeBatch` runs before each batch read (once it has
// done its work it may clear itself), `afterBatch` may change each batch's answer.
class Tap final : public ::Testing::ForwardingAccessibility {
public:
    explicit Tap(std::shared_ptr<Platform::ScriptedAccessibility> inner)
        : ForwardingAccessibility(*inner), owned_(std::move(inner)) {}
    std::optional<std::vector<AccessibilityReading>> values(const AccessibilityElement& element,
                                                            std::span<const std::string_view> attributes) override {
        if (beforeBatch) beforeBatch(element);
        auto answer = inner_.values(element, attributes);
        if (afterBatch) afterBatch(element, answer);
        return answer;
    }

    std::function<void(const AccessibilityElement&)> beforeBatch;
    std::function<void(const AccessibilityElement&, std::optional<std::vector<AccessibilityReading>>&)> afterBatch;

private:
    std::shared_ptr<Platform::ScriptedAccessibility> owned_;
};

Attributes at(Attributes attributes, double x, double y, double width, double height) {
    attributes.insert_or_assign("AXPosition", AccessibilityPoint{x, y});
    attributes.insert_or_assign("AXSize", AccessibilitySize{width, height});
    return attributes;
}

// "Mail" (pid 100) in front with its window "Inbox" of 800 x 600 at (100, 50), which holds a label
// "Hello"; a second window "Draft"; and "Notes" (pid 200) running behind.
struct UiRecorderSnapshotFixture {
    explicit UiRecorderSnapshotFixture(UiCaptureConfig config = {}) {
        mail = ax->addApplication(100, "Mail");
        inbox = ax->addElement(mail, at({{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Inbox")}}, 100, 50, 800, 600));
        hello = ax->addElement(inbox, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Hello")}}, 110, 60, 100, 20));
        draft = ax->addElement(mail, at({{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Draft")}}, 100, 50, 800, 600));
        ax->setFocusedWindow(mail, inbox);
        workspace->launch({.pid = 100, .id = "org.example.Mail", .localizedName = "Mail", .version = "2.1",
                           .executableName = "mail"});
        workspace->launch({.pid = 200, .id = "org.example.Notes", .localizedName = "Notes"});
        workspace->activate(100);
        executor.drain();
        make(std::move(config));
    }

    ~UiRecorderSnapshotFixture() { executor.drain(); }

    void make(UiCaptureConfig config) {
        recorder = UiRecorder::make({.config = std::move(config),
                                     .accessibility = tap,
                                     .workspace = workspace,
                                     .mainThread = mainThread,
                                     .clock = clock,
                                     .executor = executor.executor(),
                                     .processID = 1,
                                     .secureInput = secureInput,
                                     .enhancedAccessibility = enhanced});
    }

    void settle(const std::function<bool()>& done) {
        for (long i = 0; i < 50'000'000; ++i) {
            executor.drain();
            if (done()) return;
            std::this_thread::yield();
        }
        FAIL() << "the snapshot did not end";
    }

    struct Outcome {
        std::optional<TreeSnapshot> snapshot;
        std::optional<CaptureError> error;
    };
    Platform::Task<void> begin(Outcome& outcome, TreeWalkerConfig config, std::optional<std::int32_t> diagnosticPid) {
        auto body = [](std::shared_ptr<UiRecorder> recorder, Outcome& outcome, TreeWalkerConfig config,
                       std::optional<std::int32_t> pid) -> Platform::Awaitable<void> {
            try {
                if (pid) {
                    auto taking = recorder->diagnosticSnapshot(*pid, std::move(config));
                    outcome.snapshot.emplace(co_await std::move(taking));
                } else {
                    auto taking = recorder->snapshot(std::move(config));
                    outcome.snapshot.emplace(co_await std::move(taking));
                }
            } catch (const CaptureError& error) {
                outcome.error = error;
            }
        };
        return Platform::spawn(executor.executor(), body(recorder, outcome, std::move(config), diagnosticPid));
    }
    Outcome take(TreeWalkerConfig config = {}, std::optional<std::int32_t> diagnosticPid = std::nullopt) {
        Outcome outcome;
        auto task = begin(outcome, std::move(config), diagnosticPid);
        settle([&] { return task.isDone(); });
        return outcome;
    }
    TreeSnapshot snapshot(TreeWalkerConfig config = {}, std::optional<std::int32_t> diagnosticPid = std::nullopt) {
        Outcome outcome = take(std::move(config), diagnosticPid);
        if (outcome.error) throw *outcome.error;
        return std::move(*outcome.snapshot);
    }

    // Runs `change` once, when the walk reads `element` (after the window's own first read).
    void during(const AccessibilityElement& element, std::function<void()> change) {
        tap->beforeBatch = [this, element, change = std::move(change)](const AccessibilityElement& read) {
            if (!(read == element)) return;
            auto run = change;
            tap->beforeBatch = nullptr;
            run();
        };
    }

    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> virtualClock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &executor});
    std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>(virtualClock);
    std::shared_ptr<Platform::MainThread> mainThread =
        std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    std::shared_ptr<Platform::ScriptedAccessibility> ax = std::make_shared<Platform::ScriptedAccessibility>();
    std::shared_ptr<Tap> tap = std::make_shared<Tap>(ax);
    std::shared_ptr<Platform::ScriptedWorkspace> workspace = std::make_shared<Platform::ScriptedWorkspace>(mainThread);
    std::shared_ptr<Platform::ScriptedSecureInput> secureInput = std::make_shared<Platform::ScriptedSecureInput>();
    std::shared_ptr<EnhancedAccessibility> enhanced = std::make_shared<EnhancedAccessibility>(clock);
    AccessibilityElement mail{"", ""};
    AccessibilityElement inbox{"", ""};
    AccessibilityElement hello{"", ""};
    AccessibilityElement draft{"", ""};
    std::shared_ptr<UiRecorder> recorder;
};

TEST(UiRecorderSnapshotTests, EveryRefusalHasItsError) {
    struct Case {
        const char* condition;
        std::function<void(UiRecorderSnapshotFixture&, UiCaptureConfig&, TreeWalkerConfig&)> arrange;
        CaptureError expected;
    };
    const std::vector<Case> cases{
        {"not trusted", [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.ax->setTrusted(false); },
         CaptureError::permission()},
        {"no frontmost application",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.workspace->activate(std::nullopt); },
         CaptureError::noForeground()},
        {"permits refuses: an excluded application",
         [](UiRecorderSnapshotFixture&, UiCaptureConfig& capture, TreeWalkerConfig&) { capture.excludedApps = {"mai"}; },
         CaptureError::excluded()},
        {"permits refuses: capture off",
         [](UiRecorderSnapshotFixture&, UiCaptureConfig& capture, TreeWalkerConfig&) { capture.enabled = false; },
         CaptureError::excluded()},
        {"the password application's identifier",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) {
             f.workspace->launch({.pid = 100, .id = "com.apple.Passwords", .localizedName = "Mail"});
         },
         CaptureError::excluded()},
        {"a name no walk reads",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) {
             f.workspace->launch({.pid = 100, .id = "org.example.Shot", .localizedName = "Screenshot"});
         },
         CaptureError::excluded()},
        {"secure entry while skipped",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.secureInput->set(true); },
         CaptureError::protectedInput()},
        {"no focused window",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.ax->setFocusedWindow(f.mail, std::nullopt); },
         CaptureError::noForeground()},
        {"the application publishes no tree",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) {
             f.workspace->launch({.pid = 300, .id = "org.example.Plain", .localizedName = "Plain"});
             f.workspace->activate(300);
         },
         CaptureError::noForeground()},
        {"the capture rules refuse the title",
         [](UiRecorderSnapshotFixture&, UiCaptureConfig& capture, TreeWalkerConfig&) { capture.ignoredWindows = {"Inbox"}; },
         CaptureError::excluded()},
        {"the walk's window rules refuse the title",
         [](UiRecorderSnapshotFixture&, UiCaptureConfig&, TreeWalkerConfig& walk) { walk.ignoredWindows = {"Inbox"}; },
         CaptureError::excluded()},
        {"a private window",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) {
             f.ax->set(f.inbox, "AXTitle", std::string("Inbox - Private Browsing"));
         },
         CaptureError::excluded()},
        {"the window is gone after the walk",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.during(f.hello, [&f] { f.ax->setFocusedWindow(f.mail, std::nullopt); }); },
         CaptureError::incoherent()},
        {"another window is focused after the walk",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.during(f.hello, [&f] { f.ax->setFocusedWindow(f.mail, f.draft); }); },
         CaptureError::incoherent()},
        {"the window was retitled during the walk",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) {
             f.during(f.hello, [&f] { f.ax->set(f.inbox, "AXTitle", std::string("Outbox")); });
         },
         CaptureError::incoherent()},
        {"an untitled window",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.ax->set(f.inbox, "AXTitle", std::nullopt); },
         CaptureError::incoherent()},
        {"the window was minimised during the walk",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.during(f.hello, [&f] { f.ax->set(f.inbox, "AXMinimized", true); }); },
         CaptureError::incoherent()},
        {"the address rules refuse the page",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig& walk) {
             f.workspace->launch({.pid = 100, .id = "com.google.Chrome", .localizedName = "Google Chrome"});
             f.ax->set(f.inbox, "AXDocument", std::string("https://blocked.example.com/page"));
             walk.ignoredURLs = {UrlRule::legacy("blocked.example.com")};
         },
         CaptureError::excluded()},
        {"another process is in front after the walk",
         [](UiRecorderSnapshotFixture& f, UiCaptureConfig&, TreeWalkerConfig&) { f.during(f.hello, [&f] { f.workspace->activate(200); }); },
         CaptureError::incoherent()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        UiRecorderSnapshotFixture f;
        UiCaptureConfig capture;
        TreeWalkerConfig walk;
        c.arrange(f, capture, walk);
        f.make(capture);
        const auto outcome = f.take(walk);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(*outcome.error, c.expected);
    }
}

TEST(UiRecorderSnapshotTests, SecureEntryStopsTheWalkOnlyWhileItIsSkipped) {
    UiRecorderSnapshotFixture f;
    f.secureInput->set(true);
    UiCaptureConfig capture;
    capture.skipSecureInput = false;
    f.make(capture);
    EXPECT_NO_THROW(f.snapshot());
}

TEST(UiRecorderSnapshotTests, AWorkerReadPastItsTimeFailsWithTimeout) {
    UiRecorderSnapshotFixture f;
    TreeWalkerConfig walk;
    walk.timeout = 0.25;
    f.ax->holdReads();
    UiRecorderSnapshotFixture::Outcome outcome;
    auto task = f.begin(outcome, walk, std::nullopt);
    f.executor.drain();  // up to the worker read, which waits at the gate
    f.ax->waitForHeldReads(1);
    f.virtualClock->advance(0.25 + UiRecorder::snapshotMargin);
    f.settle([&] { return task.isDone(); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, CaptureError::timeout());

    // The walk goes on by itself once the application answers, holding the recorder until it ends.
    std::weak_ptr<UiRecorder> recorder = f.recorder;
    f.recorder.reset();
    EXPECT_FALSE(recorder.expired());
    f.ax->releaseReads();
    f.settle([&] { return recorder.expired(); });
}

TEST(UiRecorderSnapshotTests, TheSnapshotIsAssembledFromTheWalk) {
    UiRecorderSnapshotFixture f;
    // Two focused nodes, one off screen, one empty.
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Far away")}}, 3000, 3000, 100, 20));
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("")}}, 110, 90, 100, 20));
    f.ax->set(f.hello, "AXFocused", true);
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXTextField")}, {"AXValue", std::string("World")}, {"AXFocused", true}}, 110, 120, 100, 20));

    const TreeSnapshot plain = f.snapshot();
    EXPECT_EQ(plain.appID, "org.example.Mail");
    EXPECT_EQ(plain.appName, "Mail");
    EXPECT_EQ(plain.windowTitle, "Inbox");
    EXPECT_EQ(plain.sourceWindowTitle, std::nullopt);
    EXPECT_EQ(plain.windowID, std::to_string(f.inbox.hash()));
    EXPECT_EQ(plain.textContent, "Inbox\nHello\nWorld");  // the window's own title, then its texts on screen
    std::vector<std::uint8_t> bytes(plain.textContent.begin(), plain.textContent.end());
    bytes.push_back(0xFF);
    EXPECT_EQ(plain.contentHash, TreeSnapshot::sipHash(bytes));
    EXPECT_EQ(plain.simhash, TreeSnapshot::computeSimhash(plain.textContent));
    ASSERT_EQ(plain.nodeCount, 5);
    EXPECT_EQ(plain.focusedNode, 4);
    EXPECT_EQ(plain.maxDepthReached, 1);
    EXPECT_EQ(plain.windowBounds, (NodeBounds{0, 0, 1, 1}));
    EXPECT_TRUE(plain.semanticNodes.empty());
    EXPECT_EQ(plain.appVersion, std::nullopt);
    EXPECT_EQ(plain.executable, std::nullopt);
    EXPECT_EQ(plain.players, std::nullopt);
    EXPECT_EQ(plain.browserURL, std::nullopt);
    EXPECT_EQ(plain.truncationReason, TruncationReason::completed);
    EXPECT_FALSE(plain.retainedWorkPending);

    TreeWalkerConfig rich;
    rich.semanticStructure = true;
    rich.captureAppIdentity = true;
    rich.monitorWidth = 1600;
    rich.monitorHeight = 1200;
    const TreeSnapshot full = f.snapshot(rich);
    EXPECT_EQ(full.semanticNodes, full.nodes);
    EXPECT_EQ(full.appVersion, "2.1");
    EXPECT_EQ(full.executable, "mail");
    EXPECT_EQ(full.windowBounds, (NodeBounds{100.0 / 1600, 50.0 / 1200, 0.5, 0.5}));
}

// A walk cut short before it reached the page keeps what the last complete walk of the same window
// and title knew; one that reached it, or of a retitled window, keeps its own nodes.
TEST(UiRecorderSnapshotTests, AWalkCutShortBeforeThePageKeepsTheLastCompleteWalkOfTheWindow) {
    UiRecorderSnapshotFixture f;
    const AccessibilityElement page = f.ax->addElement(
        f.inbox, at({{"AXRole", std::string("AXWebArea")}, {"AXURL", Platform::AccessibilityUrl{"https://page.example/one"}}},
                    100, 80, 800, 560));
    f.ax->addElement(page, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Page text")}}, 110, 90, 100, 20));
    const TreeSnapshot complete = f.snapshot();
    ASSERT_FALSE(complete.truncated);
    ASSERT_EQ(complete.browserURL, "https://page.example/one");

    TreeWalkerConfig short_;
    short_.maxNodesOverride = 2;  // the window and its label
    const TreeSnapshot cut = f.snapshot(short_);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.nodes, complete.nodes);
    EXPECT_EQ(cut.browserURL, "https://page.example/one");

    f.ax->set(f.hello, "AXValue", std::string("Hello again"));
    short_.maxNodesOverride = 3;  // the page, without its text, after a change before it
    const TreeSnapshot reached = f.snapshot(short_);
    EXPECT_TRUE(reached.truncated);
    EXPECT_EQ(reached.nodeCount, 3);
    EXPECT_EQ(reached.browserURL, "https://page.example/one");

    f.ax->set(f.inbox, "AXTitle", std::string("Inbox (1)"));
    short_.maxNodesOverride = 2;
    const TreeSnapshot retitled = f.snapshot(short_);
    EXPECT_EQ(retitled.nodeCount, 2);
    EXPECT_EQ(retitled.browserURL, std::nullopt);
}

// An editor's text lies deep in its window: a walk of an unchanged window cut short before it keeps
// the window's last complete walk, also when other windows were walked between; a cut walk that read
// something new keeps its own nodes.
TEST(UiRecorderSnapshotTests, AWalkCutShortThatReadNothingNewKeepsTheWindowsLastCompleteWalk) {
    UiRecorderSnapshotFixture f;
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXTextArea")}, {"AXValue", std::string("Deep document text")}},
                                 110, 120, 400, 200));
    const TreeSnapshot complete = f.snapshot();
    ASSERT_FALSE(complete.truncated);
    ASSERT_NE(complete.textContent.find("Deep document text"), std::string::npos);

    f.ax->setFocusedWindow(f.mail, f.draft);
    ASSERT_EQ(f.snapshot().windowTitle, "Draft");
    f.ax->setFocusedWindow(f.mail, f.inbox);

    TreeWalkerConfig short_;
    short_.maxNodesOverride = 2;  // the window and its label
    const TreeSnapshot cut = f.snapshot(short_);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.nodes, complete.nodes);
    EXPECT_EQ(cut.textContent, complete.textContent);

    f.ax->set(f.hello, "AXValue", std::string("Hello again"));
    const TreeSnapshot changed = f.snapshot(short_);
    EXPECT_TRUE(changed.truncated);
    EXPECT_EQ(changed.nodeCount, 2);
    EXPECT_EQ(changed.textContent.find("Deep document text"), std::string::npos);
}

// On a machine too busy for any complete walk of a deep window, the latest cut walk that read
// something new stands in for one until a complete walk comes.
TEST(UiRecorderSnapshotTests, BeforeAnyCompleteWalkTheFullestCutWalkStandsInForOne) {
    UiRecorderSnapshotFixture f;
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXTextArea")}, {"AXValue", std::string("Deep document text")}},
                                 110, 120, 400, 200));
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Status")}}, 110, 400, 100, 20));
    TreeWalkerConfig short_;
    short_.maxNodesOverride = 3;  // the window, its label and the text, not the status line
    const TreeSnapshot reached = f.snapshot(short_);
    ASSERT_TRUE(reached.truncated);
    ASSERT_NE(reached.textContent.find("Deep document text"), std::string::npos);

    short_.maxNodesOverride = 2;
    const TreeSnapshot cut = f.snapshot(short_);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.nodes, reached.nodes);

    f.ax->set(f.hello, "AXValue", std::string("Hello again"));
    const TreeSnapshot changed = f.snapshot(short_);
    EXPECT_EQ(changed.nodeCount, 2);
    EXPECT_EQ(changed.textContent.find("Deep document text"), std::string::npos);
    // The changed walk is now the one kept: a shorter one that read nothing new keeps it, not the older.
    short_.maxNodesOverride = 1;
    const TreeSnapshot shorter = f.snapshot(short_);
    EXPECT_EQ(shorter.nodes, changed.nodes);
}

// The complete walk kept is the latest one to the byte, also when only a text's normal form changed.
TEST(UiRecorderSnapshotTests, ACutWalkKeepsTheLatestCompleteWalkToTheByte) {
    UiRecorderSnapshotFixture f;
    const AccessibilityElement page = f.ax->addElement(
        f.inbox, at({{"AXRole", std::string("AXWebArea")}, {"AXURL", Platform::AccessibilityUrl{"https://page.example/one"}}},
                    100, 80, 800, 560));
    const AccessibilityElement text =
        f.ax->addElement(page, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("caf\u00E9")}}, 110, 90, 100, 20));
    ASSERT_FALSE(f.snapshot().truncated);
    ASSERT_FALSE(f.snapshot().truncated);  // the same window again
    f.ax->set(text, "AXValue", std::string("cafe\u0301"));
    const TreeSnapshot latest = f.snapshot();
    ASSERT_FALSE(latest.truncated);

    TreeWalkerConfig short_;
    short_.maxNodesOverride = 2;
    const TreeSnapshot cut = f.snapshot(short_);
    ASSERT_EQ(cut.nodes.size(), latest.nodes.size());
    for (std::size_t i = 0; i < cut.nodes.size(); ++i) EXPECT_TRUE(cut.nodes[i].identical(latest.nodes[i])) << i;
    EXPECT_EQ(cut.nodes.back().text, "cafe\u0301");
}

// While the application tells of its elements' changes and told of none since the window's last
// complete walk began, a walk of the same window with the same frame gives that walk's nodes without
// reading them again. Each change below, made after such a walk, is seen by the next one: a change
// the application tells of, a window moved without telling, a change during the walk, a different
// walk; and an application that does not tell of its elements' changes, or a walk cut short, is
// always read in full.
TEST(UiRecorderSnapshotTests, AnUnchangedWindowsLastWalkStandsInForItsNextOne) {
    struct Case {
        const char* name;
        bool tellsContent;
        std::function<void(UiRecorderSnapshotFixture&, TreeWalkerConfig&)> change;
        std::string text;   // the next walk's text
        bool readAgain;     // whether the next walk reads the label again
        NodeBounds label;   // the label's bounds in the next walk, on the whole screen
    };
    // Bounds on the whole screen, so that a move of the window shows in them.
    TreeWalkerConfig screen;
    screen.monitorWidth = 1600;
    screen.monitorHeight = 1200;
    const NodeBounds atRest{110.0 / 1600, 60.0 / 1200, 100.0 / 1600, 20.0 / 1200};
    const std::vector<Case> cases{
        {"nothing changed", true, [](UiRecorderSnapshotFixture&, TreeWalkerConfig&) {}, "Inbox\nHello", false, atRest},
        {"a told change", true,
         [](UiRecorderSnapshotFixture& f, TreeWalkerConfig&) { f.ax->set(f.hello, "AXValue", std::string("Bye")); },
         "Inbox\nBye", true, atRest},
        {"a quiet move of the window", true,
         [](UiRecorderSnapshotFixture& f, TreeWalkerConfig&) {
             f.ax->setQuietly(f.inbox, "AXPosition", AccessibilityPoint{300, 250});
             f.ax->setQuietly(f.hello, "AXPosition", AccessibilityPoint{310, 260});
         },
         "Inbox\nHello", true, NodeBounds{310.0 / 1600, 260.0 / 1200, 100.0 / 1600, 20.0 / 1200}},
        {"a change while the last walk ran", true,
         [](UiRecorderSnapshotFixture& f, TreeWalkerConfig& config) {
             // A walk that reads again (the window told of news), during which the label changes
             // once it was read.
             f.tap->afterBatch = [&f](const AccessibilityElement& element,
                                      std::optional<std::vector<AccessibilityReading>>&) {
                 if (!(element == f.hello)) return;
                 f.tap->afterBatch = nullptr;
                 f.ax->set(f.hello, "AXValue", std::string("Later"));
             };
             f.ax->set(f.inbox, "AXHelp", std::string("news"));
             EXPECT_EQ(f.snapshot(config).textContent, "Inbox\nHello");
         },
         "Inbox\nLater", true, atRest},
        {"another walk configuration", true,
         [](UiRecorderSnapshotFixture&, TreeWalkerConfig& config) { config.maxTextLength = 7; },
         "Inbox\nHe", true, atRest},
        {"no news of the elements", false,
         [](UiRecorderSnapshotFixture& f, TreeWalkerConfig&) { f.ax->setQuietly(f.hello, "AXValue", std::string("Quiet")); },
         "Inbox\nQuiet", true, atRest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRecorderSnapshotFixture f;
        f.ax->tellChanges(f.mail, true);
        f.ax->tellContentChanges(f.mail, c.tellsContent);
        const TreeSnapshot first = f.snapshot(screen);
        ASSERT_EQ(first.textContent, "Inbox\nHello");
        const TreeSnapshot second = f.snapshot(screen);
        EXPECT_EQ(second.nodes, first.nodes);
        EXPECT_EQ(second.textContent, first.textContent);

        TreeWalkerConfig config = screen;
        c.change(f, config);
        f.ax->clearCalls();
        const TreeSnapshot next = f.snapshot(config);
        EXPECT_EQ(next.textContent, c.text);
        const auto calls = f.ax->calls();
        const bool labelRead = std::any_of(calls.begin(), calls.end(), [&](const auto& call) {
            return call.operation == "values" && call.element == f.hello.path();
        });
        EXPECT_EQ(labelRead, c.readAgain);
        ASSERT_EQ(next.nodes.size(), 2u);
        EXPECT_EQ(next.nodes[1].bounds, c.label);

        // A walk without change after it reads nothing below the window again, unless the
        // application does not tell.
        f.ax->clearCalls();
        const TreeSnapshot again = f.snapshot(config);
        EXPECT_EQ(again.nodes, next.nodes);
        const auto callsAgain = f.ax->calls();
        EXPECT_EQ(std::any_of(callsAgain.begin(), callsAgain.end(),
                              [&](const auto& call) { return call.element == f.hello.path(); }),
                  !c.tellsContent);
    }

    // A walk cut short stands in for no other.
    UiRecorderSnapshotFixture f;
    f.ax->tellChanges(f.mail, true);
    f.ax->tellContentChanges(f.mail, true);
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("More")}}, 110, 90, 100, 20));
    TreeWalkerConfig cut;
    cut.maxNodesOverride = 2;
    EXPECT_TRUE(f.snapshot(cut).truncated);
    f.ax->clearCalls();
    EXPECT_TRUE(f.snapshot(cut).truncated);
    const auto calls = f.ax->calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const auto& call) { return call.element == f.hello.path(); }));

    // Nor does a walk in which an element's read ran out of time: that read may answer later.
    UiRecorderSnapshotFixture g;
    g.ax->tellChanges(g.mail, true);
    g.ax->tellContentChanges(g.mail, true);
    g.tap->afterBatch = [&g](const AccessibilityElement& element, std::optional<std::vector<AccessibilityReading>>& read) {
        if (!(element == g.hello)) return;
        g.tap->afterBatch = nullptr;
        g.virtualClock->advance(TreeWalkerConfig{}.elementTimeout);
        read.reset();
    };
    EXPECT_EQ(g.snapshot().textContent, "Inbox");
    g.ax->clearCalls();
    EXPECT_EQ(g.snapshot().textContent, "Inbox\nHello");
    const auto unreadCalls = g.ax->calls();
    EXPECT_TRUE(std::any_of(unreadCalls.begin(), unreadCalls.end(),
                            [&](const auto& call) { return call.element == g.hello.path(); }));

    // Nor does a walk that read not even the window, its read failing at once: the window is there.
    UiRecorderSnapshotFixture h;
    h.ax->tellChanges(h.mail, true);
    h.ax->tellContentChanges(h.mail, true);
    h.tap->afterBatch = [&h](const AccessibilityElement& element, std::optional<std::vector<AccessibilityReading>>& read) {
        // The walk's read of the window, not the reads of its frame before it.
        if (!(element == h.inbox) || !read || read->size() < 5) return;
        h.tap->afterBatch = nullptr;
        read.reset();
    };
    EXPECT_TRUE(h.snapshot().nodes.empty());
    EXPECT_EQ(h.snapshot().textContent, "Inbox\nHello");
}

// While the application in front tells of no change, a still window is asked only where it lies
// (it moves without telling): which window is focused, its title and document, and whether it is
// still the same after the walk are what they were. What it tells of is asked again; an application
// that tells nothing is asked every time.
TEST(UiRecorderSnapshotTests, AStillWindowIsAskedOnlyWhereItLies) {
    // The reads of the calls since the last look, each as element and attributes.
    const auto reads = [](UiRecorderSnapshotFixture& f) {
        std::vector<std::string> found;
        for (const auto& call : f.ax->calls())
            if (call.operation == "value" || call.operation == "values")
                found.push_back(call.element + " " + call.attributes);
        f.ax->clearCalls();
        return found;
    };
    struct Case {
        const char* name;
        bool tellsContent;
        std::function<void(UiRecorderSnapshotFixture&)> change;
        std::string title;  // the next snapshot's window title
        bool asked;         // whether the next walk asks the window's title
    };
    const std::vector<Case> cases{
        {"nothing changed", true, [](UiRecorderSnapshotFixture&) {}, "Inbox", false},
        {"a told retitling", true,
         [](UiRecorderSnapshotFixture& f) { f.ax->set(f.inbox, "AXTitle", std::string("Inbox (2)")); }, "Inbox (2)", true},
        {"another window focused", true, [](UiRecorderSnapshotFixture& f) { f.ax->setFocusedWindow(f.mail, f.draft); },
         "Draft", true},
        {"an application that tells nothing of its elements", false, [](UiRecorderSnapshotFixture&) {}, "Inbox", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRecorderSnapshotFixture f;
        f.ax->tellChanges(f.mail, true);
        f.ax->tellContentChanges(f.mail, c.tellsContent);
        ASSERT_EQ(f.snapshot().windowTitle, "Inbox");
        ASSERT_EQ(f.snapshot().windowTitle, "Inbox");
        reads(f);
        c.change(f);
        EXPECT_EQ(f.snapshot().windowTitle, c.title);
        const auto asked = reads(f);
        EXPECT_EQ(std::any_of(asked.begin(), asked.end(),
                              [](const std::string& read) { return read.find("AXTitle") != std::string::npos; }),
                  c.asked);
        if (!c.asked) EXPECT_EQ(asked, std::vector<std::string>{f.inbox.path() + " AXPosition,AXSize"});
    }
}

// The application's walk budget gives each walk its node and time budgets, and changes them as its
// walks grow cheaper or dearer: a still window's last walk stands in for a walk under other budgets
// as long as it fits in them, and only so long.
TEST(UiRecorderSnapshotTests, AnUnchangedWindowsLastWalkStandsInUnderBudgetsItFitsIn) {
    const auto budget = [](std::int64_t nodes, double seconds) {
        TreeWalkerConfig config;
        config.maxNodesOverride = nodes;
        config.walkTimeoutOverride = seconds;
        return config;
    };
    const auto labelRead = [](UiRecorderSnapshotFixture& f) {
        const auto calls = f.ax->calls();
        f.ax->clearCalls();
        return std::any_of(calls.begin(), calls.end(), [&](const auto& call) { return call.element == f.hello.path(); });
    };
    UiRecorderSnapshotFixture f;
    f.ax->tellChanges(f.mail, true);
    f.ax->tellContentChanges(f.mail, true);
    // A walk that takes 0.12 s (the label's read), of two nodes.
    f.tap->afterBatch = [&f](const AccessibilityElement& element, std::optional<std::vector<AccessibilityReading>>&) {
        if (!(element == f.hello)) return;
        f.tap->afterBatch = nullptr;
        f.virtualClock->advance(0.12);
    };
    const TreeSnapshot first = f.snapshot(budget(5000, 0.25));
    ASSERT_EQ(first.textContent, "Inbox\nHello");
    ASSERT_TRUE(labelRead(f));

    for (const auto& [nodes, seconds] : {std::pair{2000, 0.2}, std::pair{5000, 0.25}, std::pair{2, 0.12}}) {
        SCOPED_TRACE(testing::Message() << nodes << " nodes, " << seconds << " s");
        EXPECT_EQ(f.snapshot(budget(nodes, seconds)).nodes, first.nodes);
        EXPECT_FALSE(labelRead(f));
    }
    // Budgets it does not fit in: the window is walked under them (a walk stood in for is never cut
    // short).
    EXPECT_TRUE(f.snapshot(budget(1, 0.25)).truncated);
    f.ax->clearCalls();
    EXPECT_EQ(f.snapshot(budget(5000, 0.1)).nodes, first.nodes);
    EXPECT_TRUE(labelRead(f));
}

// Whether the calls since the last look read the window's own text (a walk of the window, not
// one that stood in for it); the next look starts from here.
bool windowRead(UiRecorderSnapshotFixture& f) {
    const auto calls = f.ax->calls();
    f.ax->clearCalls();
    return std::any_of(calls.begin(), calls.end(), [&](const auto& call) { return call.element == f.hello.path(); });
}

// Has the application tell of its elements' changes (with `boundsTold`, of their bounds too), and
// adds a page to its window: a web area at the given place, holding one text.
AccessibilityElement addPageToTellingWindow(UiRecorderSnapshotFixture& f, double x, double y, double width,
                                            double height, bool boundsTold = true) {
    f.ax->tellChanges(f.mail, true);
    f.ax->tellContentChanges(f.mail, boundsTold);
    const AccessibilityElement page = f.ax->addElement(
        f.inbox, at({{"AXRole", std::string("AXWebArea")}, {"AXURL", Platform::AccessibilityUrl{"https://page.example/one"}}},
                    x, y, width, height));
    f.ax->addElement(page, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Page text")}}, 110, 90, 100, 20));
    return page;
}

// A browser tells of no page that starts or stops showing: a walk of its window taken while a tab
// was switched, which reached no page, stands in for no later walk, though nothing was told since.
TEST(UiRecorderSnapshotTests, AWalkOfABrowserWindowThatReachedNoPageStandsInForNoOther) {
    UiRecorderSnapshotFixture f;
    const AccessibilityElement page = addPageToTellingWindow(f, 100, 80, 800, 560);
    ASSERT_EQ(f.snapshot().browserURL, "https://page.example/one");

    // The switch: the window is retitled (told), its page is not yet shown (not told).
    f.ax->set(f.inbox, "AXTitle", std::string("Other tab"));
    f.ax->setFailing(page, true);
    const TreeSnapshot passing = f.snapshot();
    EXPECT_EQ(passing.browserURL, std::nullopt);
    EXPECT_EQ(passing.textContent, "Other tab\nHello");

    f.ax->setFailing(page, false);
    const TreeSnapshot shown = f.snapshot();
    EXPECT_EQ(shown.browserURL, "https://page.example/one");
    EXPECT_NE(shown.textContent.find("Page text"), std::string::npos) << shown.textContent;

    // Once it shows a page again, its unchanged window is not read again.
    f.ax->clearCalls();
    EXPECT_EQ(f.snapshot().nodes, shown.nodes);
    EXPECT_FALSE(windowRead(f));
}

// A browser's window walked before its first page shows (the browser just started): the walk
// stands in for no later one, though the browser has shown no page yet and nothing was told since.
TEST(UiRecorderSnapshotTests, AWalkOfAKnownBrowsersWindowWithoutAPageStandsInForNoOther) {
    UiRecorderSnapshotFixture f;
    f.workspace->terminate(100);
    f.workspace->launch({.pid = 100, .id = "org.mozilla.firefox", .localizedName = "Firefox", .executableName = "firefox"});
    f.workspace->activate(100);
    f.executor.drain();
    const AccessibilityElement page = addPageToTellingWindow(f, 100, 80, 800, 560);
    f.ax->setFailing(page, true);
    const TreeSnapshot before = f.snapshot();
    ASSERT_EQ(before.appID, "org.mozilla.firefox");
    EXPECT_EQ(before.browserURL, std::nullopt);

    // Its page comes into view, untold.
    f.ax->setFailing(page, false);
    const TreeSnapshot shown = f.snapshot();
    EXPECT_EQ(shown.browserURL, "https://page.example/one");
    EXPECT_NE(shown.textContent.find("Page text"), std::string::npos) << shown.textContent;
}

// Nor does a walk that reached a page off the window (a browser's page before it is laid out): the
// page comes onto the window without telling.
TEST(UiRecorderSnapshotTests, AWalkOfABrowserWindowWhosePageWasOffTheWindowStandsInForNoOther) {
    UiRecorderSnapshotFixture f;
    const AccessibilityElement page = addPageToTellingWindow(f, 0, 0, 0, 0);
    const auto webArea = [](const TreeSnapshot& snapshot) {
        return std::find_if(snapshot.nodes.begin(), snapshot.nodes.end(),
                            [](const AccessibilityTreeNode& node) { return node.role == "AXWebArea"; });
    };
    const TreeSnapshot before = f.snapshot();
    ASSERT_NE(webArea(before), before.nodes.end());
    EXPECT_EQ(webArea(before)->onScreen, false);

    // Laid out, without telling.
    f.ax->setQuietly(page, "AXPosition", AccessibilityPoint{100, 80});
    f.ax->setQuietly(page, "AXSize", AccessibilitySize{800, 560});
    const TreeSnapshot laidOut = f.snapshot();
    ASSERT_NE(webArea(laidOut), laidOut.nodes.end());
    EXPECT_EQ(webArea(laidOut)->onScreen, true);

    // Once its page is on the window, its unchanged window is not read again.
    f.ax->clearCalls();
    EXPECT_EQ(f.snapshot().nodes, laidOut.nodes);
    EXPECT_FALSE(windowRead(f));
}

// A browser that tells of its elements' changes but not of their bounds: its unchanged page is not
// read again while elements of the page are where the walk found them. Scrolled, which it does not
// tell, the page is read again, and so is a page told of, or one whose element cannot be read.
TEST(UiRecorderSnapshotTests, APageWhoseBoundsAreNotToldIsReadAgainOnceItsElementsMove) {
    UiRecorderSnapshotFixture f;
    const AccessibilityElement page = addPageToTellingWindow(f, 100, 80, 800, 560, false);
    std::vector<AccessibilityElement> lines;
    for (int i = 0; i < 8; ++i)
        lines.push_back(f.ax->addElement(
            page, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", "Line " + std::to_string(i)}}, 110, 130 + 50 * i, 300, 20)));
    const TreeSnapshot first = f.snapshot();
    ASSERT_EQ(first.browserURL, "https://page.example/one");
    ASSERT_TRUE(windowRead(f));
    EXPECT_EQ(f.snapshot().nodes, first.nodes);
    EXPECT_FALSE(windowRead(f)) << "the unchanged page was read again";

    // Scrolled by 30 points, untold.
    for (int i = 0; i < 8; ++i) f.ax->setQuietly(lines[i], "AXPosition", AccessibilityPoint{110, 100.0 + 50 * i});
    const TreeSnapshot scrolled = f.snapshot();
    EXPECT_TRUE(windowRead(f)) << "the scrolled page was not read again";
    EXPECT_NE(scrolled.nodes, first.nodes);
    EXPECT_EQ(f.snapshot().nodes, scrolled.nodes);
    EXPECT_FALSE(windowRead(f));

    // A change told: read again. Elements that cannot be read (gone without a word): read again.
    f.ax->set(lines[3], "AXValue", std::string("Line three"));
    const TreeSnapshot changed = f.snapshot();
    EXPECT_TRUE(windowRead(f));
    EXPECT_NE(changed.textContent.find("Line three"), std::string::npos) << changed.textContent;
    for (const AccessibilityElement& line : lines) f.ax->setFailing(line, true);
    EXPECT_EQ(f.snapshot().textContent.find("Line"), std::string::npos);
    EXPECT_TRUE(windowRead(f));

    // A window without a shown page stands in for no later walk of it: its elements' places are not
    // looked at.
    f.ax->remove(page);
    f.snapshot();
    EXPECT_TRUE(windowRead(f));
    f.snapshot();
    EXPECT_TRUE(windowRead(f)) << "a window whose bounds are not told was not read again";
}

TEST(UiRecorderSnapshotTests, AWindowWithoutReadableNodesGivesAnEmptySnapshot) {
    UiRecorderSnapshotFixture f;
    f.ax->set(f.inbox, "AXRole", std::nullopt);  // no role: the walk keeps nothing
    const TreeSnapshot snapshot = f.snapshot();
    EXPECT_EQ(snapshot.nodeCount, 0);
    EXPECT_EQ(snapshot.maxDepthReached, 0);
    EXPECT_EQ(snapshot.textContent, "");
    EXPECT_EQ(snapshot.focusedNode, std::nullopt);
}

TEST(UiRecorderSnapshotTests, ChromesOwnAddressReadingReplacesTheNodesEvenWhenItFindsNone) {
    UiRecorderSnapshotFixture f;
    // A focused address field: the node reader takes its address, the browser's reading does not.
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXTextField")}, {"AXDescription", std::string("Address and search bar")},
                                  {"AXValue", std::string("https://typed.example.com/")}, {"AXFocused", true}},
                                 110, 90, 300, 20));
    const TreeSnapshot mail = f.snapshot();
    EXPECT_EQ(mail.browserURL, "https://typed.example.com/");
    EXPECT_EQ(mail.players, std::nullopt);

    f.workspace->launch({.pid = 100, .id = "com.google.Chrome", .localizedName = "Google Chrome"});
    const TreeSnapshot chrome = f.snapshot();
    EXPECT_EQ(chrome.browserURL, std::nullopt);
    EXPECT_TRUE(chrome.players);

    f.ax->set(f.inbox, "AXDocument", std::string("https://document.example.com/watch"));
    const TreeSnapshot page = f.snapshot();
    EXPECT_EQ(page.browserURL, "https://document.example.com/watch");
    EXPECT_TRUE(page.players);
}

TEST(UiRecorderSnapshotTests, SecretAddressParametersAreReplacedBeforeTheSnapshotIsKept) {
    UiRecorderSnapshotFixture f;
    const std::string address = "https://accounts.example.com/reset?token=t0k3nSecret&code=c0deSecret&q=kept#frag";
    const std::string kept = "https://accounts.example.com/reset?token=REDACTED&code=REDACTED&q=kept#frag";
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXTextField")}, {"AXDescription", std::string("Address and search bar")},
                                  {"AXValue", address}, {"AXFocused", true}},
                                 110, 90, 300, 20));
    f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXLink")}, {"AXTitle", std::string("Again")},
                                  {"AXURL", Platform::AccessibilityUrl{.absolute = address}}},
                                 110, 120, 100, 20));

    const TreeSnapshot snapshot = f.snapshot();
    EXPECT_EQ(snapshot.browserURL, kept);
    std::size_t addresses = 0;
    for (const AccessibilityTreeNode& node : snapshot.nodes) {
        if (node.url) {
            EXPECT_EQ(node.url, kept);
            ++addresses;
        }
        if (node.value && node.value->starts_with("https:")) {
            EXPECT_EQ(node.value, kept);
            ++addresses;
        }
    }
    EXPECT_EQ(addresses, 2u);
    const std::string batch = snapshot.toJson().dump();
    EXPECT_EQ(batch.find("Secret"), std::string::npos) << batch;
    EXPECT_NE(batch.find("q=kept"), std::string::npos);
}

TEST(UiRecorderSnapshotTests, AnEditorsTerminalNamesTheWindow) {
    UiRecorderSnapshotFixture f;
    f.workspace->launch({.pid = 100, .id = "com.microsoft.VSCode", .localizedName = "Code"});
    // The focus sits in a terminal deep below the editor's web area.
    AccessibilityElement parent = f.ax->addElement(f.inbox, at({{"AXRole", std::string("AXWebArea")}}, 100, 50, 800, 600));
    for (int level = 0; level < 25; ++level) {
        Attributes attributes{{"AXRole", std::string(level == 24 ? "AXTextArea" : "AXGroup")}};
        if (level == 20) attributes.insert_or_assign("AXDescription", std::string("Terminal 2"));
        parent = f.ax->addElement(parent, at(attributes, 110, 60, 100, 20));
    }
    f.ax->set(f.mail, "AXFocusedUIElement", parent);
    f.ax->set(f.inbox, "AXDocument", std::string("file:///home/bob/notes%20file.txt"));
    const TreeSnapshot snapshot = f.snapshot();
    EXPECT_EQ(snapshot.windowTitle, "Terminal 2");
    EXPECT_EQ(snapshot.sourceWindowTitle, "Inbox");
    EXPECT_EQ(snapshot.documentPath, std::nullopt);  // a terminal's window has no document

    f.workspace->launch({.pid = 100, .id = "org.example.Mail", .localizedName = "Mail"});
    EXPECT_EQ(f.snapshot().documentPath, "/home/bob/notes file.txt");

    // Redacted on the way out, like the titles.
    f.ax->set(f.inbox, "AXDocument", std::string("file:///home/bob/for%20bob@example.com"));
    EXPECT_EQ(f.snapshot().documentPath, "/home/bob/for [EMAIL]");
}

TEST(UiRecorderSnapshotTests, ADiagnosticSnapshotReadsAProcessBehindTheFront) {
    UiRecorderSnapshotFixture f;
    const AccessibilityElement notes = f.ax->addApplication(300, "Plain");
    const AccessibilityElement page = f.ax->addElement(notes, at({{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Page")}}, 0, 0, 400, 300));
    f.ax->setFocusedWindow(notes, page);
    f.workspace->launch({.pid = 300, .localizedName = "Plain"});
    const TreeSnapshot snapshot = f.snapshot({}, 300);
    EXPECT_EQ(snapshot.appID, "pid:300");
    EXPECT_EQ(snapshot.windowTitle, "Page");

    const auto missing = f.take({}, 999);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(*missing.error, CaptureError::noForeground());
}

TEST(UiRecorderSnapshotTests, SwitchingFullTreesOnPausesOnTheInjectedClock) {
    UiRecorderSnapshotFixture f;
    f.ax->allowWrite(f.mail, "AXManualAccessibility");
    UiRecorderSnapshotFixture::Outcome outcome;
    auto task = f.begin(outcome, {}, std::nullopt);
    // The walk waits for the pause: nothing ends until the clock moves.
    f.settle([&] { return f.virtualClock->pendingTimers() >= 2; });
    EXPECT_FALSE(task.isDone());
    f.virtualClock->advance(UiRecorder::enhancedPause);
    f.settle([&] { return task.isDone(); });
    ASSERT_TRUE(outcome.snapshot);
    EXPECT_GE(outcome.snapshot->walkDurationMS, UiRecorder::enhancedPause * 1000);
}

TEST(UiRecorderSnapshotTests, ARedactedTitleStillMatchesItsEvent) {
    UiRecorderSnapshotFixture f;
    f.ax->set(f.inbox, "AXTitle", std::string("Inbox - bob@example.com"));
    auto handle = [&] {
        std::optional<RecordingHandle> started;
        auto body = [](std::shared_ptr<UiRecorder> recorder, std::optional<RecordingHandle>& started) -> Platform::Awaitable<void> {
            auto starting = recorder->start();
            started.emplace(co_await std::move(starting));
        };
        auto task = Platform::spawn(f.executor.executor(), body(f.recorder, started));
        f.settle([&] { return task.isDone() && f.clock->pauses >= 1; });
        return std::move(*started);
    }();
    std::vector<UiEvent> events;
    auto reading = [](Platform::Stream<UiEvent> stream, std::vector<UiEvent>& events) -> Platform::Awaitable<void> {
        for (;;) {
            auto next = stream.next();
            auto event = co_await std::move(next);
            if (!event) break;
            events.push_back(std::move(*event));
        }
    };
    auto consumer = Platform::spawn(f.executor.executor(), reading(handle.events, events));
    f.settle([&] { return events.size() >= 2; });
    const UiEvent& focus = events[1];
    ASSERT_EQ(focus.data.eventType, EventType::windowFocus);
    EXPECT_EQ(focus.windowTitle, "Inbox - [EMAIL]");

    const TreeSnapshot snapshot = f.snapshot();
    EXPECT_EQ(snapshot.windowTitle, "Inbox - [EMAIL]");
    EXPECT_TRUE(snapshot.contains(focus));

    auto stopping = Platform::spawn(f.executor.executor(), f.recorder->stop());
    f.settle([&] { return stopping.isDone() && consumer.isDone(); });
}

// ----- the focused element's ancestors -----

struct Chain : UiRecorderSnapshotFixture {
    // A focused text inside `depth` groups inside a web area inside the window.
    explicit Chain(int depth) {
        web = ax->addElement(inbox, {{"AXRole", std::string("AXWebArea")}, {"AXTitle", std::string("Page")}});
        AccessibilityElement parent = web;
        for (int level = 0; level < depth; ++level) {
            parent = ax->addElement(parent, {{"AXRole", std::string("AXGroup")}, {"AXDescription", std::string("g")}});
            groups.push_back(parent);
        }
        focused = ax->addElement(parent, {{"AXRole", std::string("AXTextArea")}, {"AXTitle", std::string("Text")}});
        ax->set(mail, "AXFocusedUIElement", focused);
    }
    std::vector<std::string> roles(double deadline = 10) {
        std::vector<std::string> result;
        for (const auto& ancestor : UiRecorder::focusedAncestors(*tap, *clock, mail, deadline)) result.push_back(ancestor.role);
        return result;
    }
    AccessibilityElement web{"", ""};
    AccessibilityElement focused{"", ""};
    std::vector<AccessibilityElement> groups;
};

std::vector<std::string> chainOf(std::string first, int groups, std::vector<std::string> after) {
    std::vector<std::string> roles{std::move(first)};
    roles.insert(roles.end(), static_cast<std::size_t>(groups), "AXGroup");
    roles.insert(roles.end(), after.begin(), after.end());
    return roles;
}

TEST(UiRecorderSnapshotTests, FocusedAncestorsStopWhereTheChainEndsOrBreaks) {
    {
        SCOPED_TRACE("up to the web area, which is kept, with texts that are not texts left out");
        Chain c(3);
        c.ax->set(c.groups[1], "AXTitle", std::int64_t{7});
        const auto ancestors = UiRecorder::focusedAncestors(*c.tap, *c.clock, c.mail, 10);
        ASSERT_EQ(ancestors.size(), 5u);
        EXPECT_EQ(ancestors[0].role, "AXTextArea");
        EXPECT_EQ(ancestors[0].title, "Text");
        EXPECT_EQ(ancestors[2].title, std::nullopt);
        EXPECT_EQ(ancestors[2].description, "g");
        EXPECT_EQ(ancestors[4].role, "AXWebArea");
    }
    {
        SCOPED_TRACE("at most 60");
        Chain c(80);
        EXPECT_EQ(c.roles().size(), UiRecorder::maxAncestors);
    }
    {
        SCOPED_TRACE("up to the window without a web area");
        Chain c(2);
        c.ax->set(c.web, "AXRole", std::string("AXGroup"));
        EXPECT_EQ(c.roles(), chainOf("AXTextArea", 3, {"AXWindow"}));
    }
    {
        SCOPED_TRACE("a role that is not a text");
        Chain c(3);
        c.ax->set(c.groups[1], "AXRole", true);
        EXPECT_EQ(c.roles(), chainOf("AXTextArea", 1, {}));
    }
    {
        SCOPED_TRACE("a failed batch");
        Chain c(3);
        c.ax->setFailing(c.groups[0], true);
        EXPECT_EQ(c.roles(), chainOf("AXTextArea", 2, {}));
    }
    {
        SCOPED_TRACE("a short batch");
        Chain c(3);
        c.tap->afterBatch = [&c](const AccessibilityElement& element, std::optional<std::vector<AccessibilityReading>>& answer) {
            if (element == c.groups[1] && answer) answer->pop_back();
        };
        EXPECT_EQ(c.roles(), chainOf("AXTextArea", 1, {}));
    }
    {
        SCOPED_TRACE("a repeated element");
        Chain c(3);
        c.tap->afterBatch = [&c](const AccessibilityElement& element, std::optional<std::vector<AccessibilityReading>>& answer) {
            if (element == c.groups[0] && answer) (*answer)[3] = c.groups[2];
        };
        EXPECT_EQ(c.roles(), chainOf("AXTextArea", 3, {}));
    }
    {
        SCOPED_TRACE("a parent that is not an element");
        Chain c(3);
        c.tap->afterBatch = [&c](const AccessibilityElement& element, std::optional<std::vector<AccessibilityReading>>& answer) {
            if (element == c.groups[1] && answer) (*answer)[3] = std::string("parent");
        };
        EXPECT_EQ(c.roles(), chainOf("AXTextArea", 2, {}));
    }
    {
        SCOPED_TRACE("no focused element, or a deadline that has passed");
        Chain c(3);
        EXPECT_TRUE(c.roles(0).empty());
        c.ax->set(c.mail, "AXFocusedUIElement", std::nullopt);
        EXPECT_TRUE(c.roles().empty());
    }
}

}  // namespace
}  // namespace ruvuzavoreduvoz

namespace ruvuzavoreduvoz {
namespace {

// The browser (pid 300) behind the mail application, with windows the test adds: each a page at
// its own address, with a video player or without.
struct Browser : UiRecorderSnapshotFixture {
    explicit Browser(UiCaptureConfig config = {}, std::optional<std::string> name = "Google Chrome") : UiRecorderSnapshotFixture(config) {
        chrome = ax->addApplication(300, "Google Chrome");
        workspace->launch({.pid = 300, .id = std::string(UiRecorder::browserIdentifier), .localizedName = std::move(name),
                           .version = "120.0", .executableName = "chrome"});
        executor.drain();
        tap->beforeBatch = [this](const AccessibilityElement& element) {
            std::lock_guard lock(mutex);
            read.push_back(element);
        };
    }

    // The page's address is "https://video.example/<title>" unless `document` gives another.
    AccessibilityElement addWindow(const std::string& title, bool player, bool minimized = false,
                                   std::optional<std::string> document = std::nullopt) {
        auto window = ax->addElement(chrome, at({{"AXRole", std::string("AXWindow")},
                                                 {"AXTitle", title},
                                                 {"AXMinimized", minimized},
                                                 {"AXDocument", document.value_or("https://video.example/" + title)}},
                                                0, 0, 800, 600));
        auto page = ax->addElement(window, at({{"AXRole", std::string("AXWebArea")}, {"AXTitle", title}}, 0, 0, 800, 600));
        Attributes frame{{"AXRole", std::string("AXGroup")}};
        if (player) frame.insert_or_assign("AXDOMClassList", std::vector<std::string>{"html5-video-player"});
        auto group = ax->addElement(page, at(std::move(frame), 0, 0, 640, 360));
        lastPage = page;
        lastGroup = group;
        if (player) {
            ax->addElement(group, at({{"AXRole", std::string("AXVideo")}}, 0, 0, 640, 360));
        } else {
            ax->addElement(group, at({{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("Article")}}, 0, 0, 640, 20));
        }
        return window;
    }

    bool walked(const AccessibilityElement& window) {
        std::lock_guard lock(mutex);
        return std::find(read.begin(), read.end(), window) != read.end();
    }

    struct Outcome {
        std::optional<std::vector<TreeSnapshot>> snapshots;
        std::optional<CaptureError> error;
    };
    Platform::Task<void> beginPlayback(Outcome& outcome) {
        auto body = [](std::shared_ptr<UiRecorder> recorder, Outcome& outcome) -> Platform::Awaitable<void> {
            try {
                auto taking = recorder->playbackSnapshots();
                outcome.snapshots.emplace(co_await std::move(taking));
            } catch (const CaptureError& error) {
                outcome.error = error;
            }
        };
        return Platform::spawn(executor.executor(), body(recorder, outcome));
    }
    Outcome playback() {
        Outcome outcome;
        auto task = beginPlayback(outcome);
        settle([&] { return task.isDone(); });
        return outcome;
    }
    std::vector<std::string> titles(const Outcome& outcome) {
        std::vector<std::string> found;
        if (outcome.snapshots)
            for (const TreeSnapshot& snapshot : *outcome.snapshots) found.push_back(snapshot.windowTitle);
        return found;
    }

    AccessibilityElement chrome{"", ""};
    // The web area of the window added last, and the element below it.
    AccessibilityElement lastPage{"", ""};
    AccessibilityElement lastGroup{"", ""};
    std::mutex mutex;
    std::vector<AccessibilityElement> read;
};

TEST(UiRecorderPlaybackTests, TheWalkConfigurationAndTheBrowsersIdentity) {
    const TreeWalkerConfig config = UiRecorder::playbackConfig();
    TreeWalkerConfig expected;
    expected.semanticStructure = true;
    expected.captureAppIdentity = true;
    expected.maxNodesOverride = 2000;
    expected.walkTimeoutOverride = 0.25;
    expected.enableLineBounds = false;
    EXPECT_EQ(config, expected);

    for (const std::optional<std::string>& name : {std::optional<std::string>("Chrome Beta"), std::optional<std::string>()}) {
        Browser b({}, name);
        b.addWindow("One", true);
        const auto outcome = b.playback();
        ASSERT_TRUE(outcome.snapshots) << (outcome.error ? outcome.error->what() : "");
        ASSERT_EQ(outcome.snapshots->size(), 1u);
        const TreeSnapshot& snapshot = (*outcome.snapshots)[0];
        EXPECT_EQ(snapshot.appID, "com.google.Chrome");
        EXPECT_EQ(snapshot.appName, name.value_or("Google Chrome"));
        EXPECT_EQ(snapshot.executable, "Google Chrome");
        EXPECT_EQ(snapshot.appVersion, std::nullopt);
        EXPECT_EQ(snapshot.browserURL, "https://video.example/One");
        ASSERT_TRUE(snapshot.players);
        EXPECT_FALSE(snapshot.players->players.empty());
    }
}

TEST(UiRecorderPlaybackTests, WalksTheFirstFourWindowsNotMinimisedAndReturnsThoseWithPlayers) {
    Browser b;
    std::vector<AccessibilityElement> windows;
    windows.push_back(b.addWindow("One", true));
    windows.push_back(b.addWindow("Two", true, true));
    windows.push_back(b.addWindow("Three", true));
    windows.push_back(b.addWindow("Four", true, true));
    windows.push_back(b.addWindow("Five", true));
    windows.push_back(b.addWindow("Six", true));
    const auto outcome = b.playback();
    EXPECT_EQ(b.titles(outcome), (std::vector<std::string>{"One", "Three"}));
    for (std::size_t i : {1u, 3u, 4u, 5u}) EXPECT_FALSE(b.walked(windows[i])) << i;
}

TEST(UiRecorderPlaybackTests, APageWithoutPlayersAPrivateWindowAndARetitledWindowAreLeftOutAndTheNextIsWalked) {
    Browser b;
    const auto article = b.addWindow("Article", false);
    b.addWindow("Incognito", true);
    const auto retitled = b.addWindow("Moving", true);
    b.addWindow("Last", true);
    // The window's title changes while its page is read.
    b.tap->beforeBatch = [&b, retitled, done = false](const AccessibilityElement& element) mutable {
        {
            std::lock_guard lock(b.mutex);
            b.read.push_back(element);
        }
        if (!done && element == retitled) {
            done = true;
            b.ax->set(retitled, "AXTitle", std::string("Moved"));
        }
    };
    const auto outcome = b.playback();
    EXPECT_TRUE(b.walked(article));
    EXPECT_EQ(b.titles(outcome), (std::vector<std::string>{"Last"}));
}

// A window where nothing outside the pages names a web page (a local file's page) can hold no
// players: its pages are read up to their web areas and no further, and it is left out as before;
// a window beside it with a web page is walked whole.
TEST(UiRecorderPlaybackTests, ALocalPageIsNotReadBelowItsWebArea) {
    Browser b;
    b.addWindow("Local", true, false, "file:///tmp/harbour/page.html");
    const AccessibilityElement localPage = b.lastPage;
    const AccessibilityElement localContent = b.lastGroup;
    b.addWindow("Web", true);
    const AccessibilityElement webContent = b.lastGroup;
    const auto outcome = b.playback();
    EXPECT_EQ(b.titles(outcome), (std::vector<std::string>{"Web"}));
    EXPECT_TRUE(b.walked(localPage));
    EXPECT_FALSE(b.walked(localContent));
    EXPECT_TRUE(b.walked(webContent));
}

// A browser that tells of its changes: such a window, once read up to its web area and found with
// nothing to tell a web address, is not read again until the browser tells of a change. While every
// window of the browser is such a window, a pass asks the browser nothing at all, not even for its
// windows.
TEST(UiRecorderPlaybackTests, AnUnchangedLocalPageIsNotReadAgainUntilTheBrowserTellsOfAChange) {
    Browser b;
    b.ax->tellChanges(b.chrome, true);
    b.addWindow("Local", true, false, "file:///tmp/harbour/page.html");
    const AccessibilityElement localPage = b.lastPage;
    struct Pass {
        bool pageRead = false;
        bool askedAnything = false;
    };
    const auto passAgain = [&] {
        {
            std::lock_guard lock(b.mutex);
            b.read.clear();
        }
        b.ax->clearCalls();
        EXPECT_TRUE(b.titles(b.playback()).empty());
        // Whether trust is granted the service knows without asking.
        const auto calls = b.ax->calls();
        return Pass{b.walked(localPage), std::any_of(calls.begin(), calls.end(), [](const auto& call) {
                        return call.operation != "isTrusted";
                    })};
    };
    const auto readAgain = [&] { return passAgain().pageRead; };
    EXPECT_TRUE(readAgain());
    EXPECT_FALSE(passAgain().askedAnything);
    EXPECT_FALSE(passAgain().askedAnything);
    b.ax->set(localPage, "AXTitle", std::string("Harbour notes"));
    EXPECT_TRUE(readAgain());
    EXPECT_FALSE(passAgain().askedAnything);

    // A window beside it that was read whole (it may hold a player) is asked again on every pass,
    // and so is the quiet one's listing.
    b.addWindow("Web", false);
    const AccessibilityElement webPage = b.lastPage;
    for (int i = 0; i < 2; ++i) {
        const Pass pass = passAgain();
        EXPECT_TRUE(pass.askedAnything);
        EXPECT_TRUE(b.walked(webPage));
        EXPECT_EQ(pass.pageRead, i == 0);
    }

    // Without the word of changes, every pass reads it.
    b.ax->tellChanges(b.chrome, false);
    EXPECT_TRUE(readAgain());
    EXPECT_TRUE(readAgain());
}

TEST(UiRecorderPlaybackTests, RefusalsAndTheBrowserNotRunning) {
    {
        UiRecorderSnapshotFixture f;  // no browser
        Browser::Outcome outcome;
        auto body = [](std::shared_ptr<UiRecorder> recorder, Browser::Outcome& outcome) -> Platform::Awaitable<void> {
            auto taking = recorder->playbackSnapshots();
            outcome.snapshots.emplace(co_await std::move(taking));
        };
        auto task = Platform::spawn(f.executor.executor(), body(f.recorder, outcome));
        f.settle([&] { return task.isDone(); });
        ASSERT_TRUE(outcome.snapshots);
        EXPECT_TRUE(outcome.snapshots->empty());
    }
    {
        Browser b;
        b.addWindow("One", true);
        b.ax->setTrusted(false);
        EXPECT_EQ(b.playback().error, CaptureError::permission());
    }
    {
        UiCaptureConfig config;
        config.excludedApps = {"chrome"};
        Browser b(config);
        b.addWindow("One", true);
        EXPECT_EQ(b.playback().error, CaptureError::excluded());
    }
    {
        Browser b;
        b.addWindow("One", true);
        b.ax->holdReads();
        Browser::Outcome outcome;
        auto task = b.beginPlayback(outcome);
        b.executor.drain();
        b.ax->waitForHeldReads(1);
        b.virtualClock->advance(UiRecorder::windowListTimeout);
        b.settle([&] { return task.isDone(); });
        EXPECT_EQ(outcome.error, CaptureError::timeout());
        std::weak_ptr<UiRecorder> recorder = b.recorder;
        b.recorder.reset();
        b.ax->releaseReads();
        b.settle([&] { return recorder.expired(); });
    }
}

}  // namespace
}  // namespace ruvuzavoreduvoz
