#pragma once

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/SecureInput.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "ruvuzavoreduvoz/Capture/UiCaptureConfig.hpp"
#include "ruvuzavoreduvoz/Capture/UiRecording.hpp"
#include "ruvuzavoreduvoz/Recorder/AccessibilityReader.hpp"
#include "ruvuzavoreduvoz/Recorder/Foreground.hpp"
#include "ruvuzavoreduvoz/Recorder/FrontmostApplication.hpp"
#include "ruvuzavoreduvoz/Recorder/WakeSignal.hpp"
#include "ruvuzavoreduvoz/Snapshot/AccessibilityAncestor.hpp"
#include "ruvuzavoreduvoz/Snapshot/Rect.hpp"
#include "ruvuzavoreduvoz/Walk/EnhancedAccessibility.hpp"
#include "ruvuzavoreduvoz/Walk/TreeWalker.hpp"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {

// The recorder: starts and stops recordings, and while one runs, looks every 100 ms at the
// frontmost application and its focused window and puts "app_switch" and "window_focus" events on
// the recording's stream; a "gap" ends it when the accessibility permission is withdrawn. The window
// is not read again while the application's change mark tells that nothing a read would find changed
// since its last complete read.
//
// It also takes snapshots of a window: the focused window of the frontmost application, or of a
// given process, walked on the accessibility worker after the gate checks.
//
// With `applyPIIRemoval` on, the window titles of events and the window title, source window title
// and document path of snapshots are redacted; the window key, the capture rules, the private-window
// test, the re-check after a walk and the address rules use the texts as read.
//
// Always held by a shared_ptr: the polling loop holds it weakly and ends once it is released.
class UiRecorder final : public UiRecording, public std::enable_shared_from_this<UiRecorder> {
public:
    struct Parameters {
        UiCaptureConfig config;
        std::shared_ptr<Platform::Accessibility> accessibility;
        std::shared_ptr<Platform::Workspace> workspace;
        std::shared_ptr<Platform::MainThread> mainThread;
        // The process-wide cache of the frontmost application; a cache of its own when empty.
        std::shared_ptr<FrontmostApplication> frontmost = nullptr;
        // The machine's clocks when empty.
        std::shared_ptr<Platform::Clock> clock = nullptr;
        // Where polling loops run; the background executor when empty.
        std::optional<Platform::Executor> executor = std::nullopt;
        std::int32_t processID = static_cast<std::int32_t>(::getpid());
        // Whether secret text entry is on; never when empty.
        std::shared_ptr<Platform::SecureInput> secureInput = nullptr;
        // The switch of full accessibility trees; the process's own when empty.
        std::shared_ptr<EnhancedAccessibility> enhancedAccessibility = nullptr;
    };

    // Seconds between the end of one pass and the start of the next.
    static constexpr double pollInterval = 0.1;
    // The longest wait after a pass that found the application in front unchanged, when nothing
    // told of a change.
    static constexpr double unchangedRecheck = 1.0;
    // The budget of one focused-window identity read, and the messaging timeout of its elements.
    static constexpr double identityTimeout = 0.3;
    static constexpr double elementTimeout = 0.05;
    // What a snapshot's worker read is given beyond the walk's own time.
    static constexpr double snapshotMargin = 0.75;
    // The pause after full accessibility trees were switched on, so the application can build them.
    static constexpr double enhancedPause = 0.15;
    // The most ancestors of the focused element read for an editor's terminal.
    static constexpr std::size_t maxAncestors = 60;
    // The identifier of the system's password application, never walked.
    static constexpr std::string_view passwordsIdentifier = "com.apple.Passwords";

    // The browser whose windows are looked at for media playback, and its name when it has none.
    static constexpr std::string_view browserIdentifier = "com.google.Chrome";
    static constexpr std::string_view browserName = "Google Chrome";
    // The most browser windows walked for playback; the worker's time to list them (with the
    // messaging timeout of each element), and to walk each one.
    static constexpr std::size_t playbackWindows = 4;
    static constexpr double windowListTimeout = 0.3;
    static constexpr double playbackWalkTimeout = 0.75;

    // The walk of a window looked at for playback: the structure and the application's identity,
    // 2000 nodes, 0.25 s and no line geometry.
    static TreeWalkerConfig playbackConfig();

    static std::shared_ptr<UiRecorder> make(Parameters parameters);
    ~UiRecorder() override;

    const UiCaptureConfig& config() const { return config_; }
    const std::shared_ptr<ActivityFeed>& activityFeed() const { return activityFeed_; }
    AccessibilityReader& accessibility() { return *reader_; }

    // Whether the desktop lets this process read other applications.
    PermissionStatus checkPermissions() const;
    // Asks the desktop for it; the answer shows in checkPermissions().
    void requestPermissions() const;

    // Starts a recording. Fails with CaptureError `permission` when not trusted and `system(-1)`
    // while a recording runs or stops, or when a stop comes in before the start returns.
    Platform::Awaitable<RecordingHandle> start();
    // Stops the running recording, if any; returns once its polling loop has ended. Concurrent
    // calls all return after that.
    Platform::Awaitable<void> stop();
    // start(), draining the events itself; answers the activity feed.
    Platform::Awaitable<std::shared_ptr<ActivityFeed>> startActivityOnly();

    Platform::Awaitable<StartedRecording> startWithActivityFeed() override;
    Platform::Awaitable<std::optional<UiApplication>> currentApplication() override;
    // The focused window of the frontmost application. Fails with CaptureError `permission`,
    // `noForeground`, `excluded`, `protectedInput`, `incoherent` or `timeout`.
    Platform::Awaitable<TreeSnapshot> snapshot(TreeWalkerConfig config) override;
    // Up to four windows of the running browser, frontmost or not and not minimised, each walked on
    // its own worker read; those in which media players were found, in window order. Empty when the
    // browser does not run. Fails with CaptureError `permission` without trust, `excluded` when the
    // browser may not be captured and `timeout` when its windows are not listed in time; a window
    // whose walk fails is left out.
    Platform::Awaitable<std::vector<TreeSnapshot>> playbackSnapshots() override;
    // The focused window of process `pid`, frontmost or not; the same failures.
    Platform::Awaitable<TreeSnapshot> diagnosticSnapshot(std::int32_t pid, TreeWalkerConfig config);

    // The focused element of `application` and its ancestors, the focused element first: at most 60,
    // up to the first web area or window, while the uptime of `clock` is before `deadline`.
    static std::vector<AccessibilityAncestor> focusedAncestors(Platform::Accessibility& ax, const Platform::Clock& clock,
                                                               const Platform::AccessibilityElement& application,
                                                               double deadline);

    // The frontmost application, asked of the workspace on the main thread; version and executable
    // only with `captureMetadata`.
    Platform::Awaitable<std::optional<Foreground>> foreground(bool captureMetadata);

private:
    explicit UiRecorder(Parameters parameters);

    struct Identity {
        std::string title;
        std::optional<std::string> identifier;
        std::optional<std::uint64_t> hash;
        // False when the application's focused window or its attributes could not be read (a busy
        // application, a timed-out round trip): what was read then names no window for certain.
        bool complete = true;
    };

    static Platform::Awaitable<void> loop(std::weak_ptr<UiRecorder> weak, std::uint64_t generation,
                                          std::shared_ptr<Platform::Clock> clock);
    enum class PassEnd {
        stop,       // the loop ends
        next,       // the next pass follows the pause
        unchanged,  // the application in front was found unchanged by its change mark
    };
    // One pass.
    Platform::Awaitable<PassEnd> pass(std::uint64_t generation);
    static Identity readIdentity(Platform::Accessibility& ax, std::int32_t pid);
    // Runs on the worker: the identifiers of the first four windows of `pid` that are not minimised.
    static std::vector<std::string> playbackWindowIDs(Platform::Accessibility& ax, std::int32_t pid);
    // The worker read of a snapshot of `foreground`'s window.
    Platform::Awaitable<TreeSnapshot> walkOnWorker(Foreground foreground, TreeWalkerConfig config);
    // Runs on the worker: the gates, the walk, the re-check and the assembly. With `playback` a
    // browser window whose document is no web address is first walked without its pages' content
    // (on the walk's budgets, up to the first node that may tell a web address), and nothing comes
    // back when that walk ends complete with nothing outside the pages that can name a web page
    // (ChromeMetadata::mayTellWebAddress): a snapshot without a web address holds no players
    // (PlayerInspection), so the walk of the pages could only be dropped. The walk proper, when it
    // follows, has the time it has without the outline.
    std::optional<TreeSnapshot> walk(const Foreground& foreground, const TreeWalkerConfig& config,
                                     const std::optional<std::string>& windowID, bool playback = false);
    // After a walk of `app`'s window `windowID` titled `title`: a complete walk is remembered for the
    // window; a walk cut short keeps the nodes and address of the window's last complete walk under
    // the same title in place of its own when it lost the page that walk reached (its address or its
    // web area), or when it read nothing that walk did not hold (the same nodes, as far as it went).
    // Until the window gives a complete walk, its latest cut walk that read something new is kept
    // in the same way.
    void keepCompleteWalk(const std::string& app, const std::string& windowID, const std::string& title,
                          TreeWalkResult& result, std::optional<std::string>& browserURL);
    // Blocks the calling thread for `seconds` of the injected clock.
    void pause(double seconds) const;
    bool ended(std::uint64_t generation) const;
    bool lastForegroundIs(const std::string& id) const;
    void compareAndEmit(std::uint64_t generation, const Foreground& foreground, const Identity& identity);
    UiEvent event(EventType type, const Foreground& foreground, const Identity& identity, const std::string& title) const;
    void emit(UiEvent event, std::uint64_t generation);  // mutex_ held

    const UiCaptureConfig config_;
    const std::shared_ptr<ActivityFeed> activityFeed_;
    std::shared_ptr<Platform::Accessibility> ax_;
    std::shared_ptr<Platform::Workspace> workspace_;
    std::shared_ptr<Platform::MainThread> mainThread_;
    std::shared_ptr<FrontmostApplication> frontmost_;
    std::shared_ptr<Platform::Clock> clock_;
    Platform::Executor executor_;
    std::unique_ptr<AccessibilityReader> reader_;
    std::shared_ptr<Platform::SecureInput> secureInput_;
    std::shared_ptr<EnhancedAccessibility> enhanced_;
    // Raised by the accessibility service's news of changes and by the workspace's news of the
    // application in front, for the loop's wait after a pass that found nothing changed.
    std::shared_ptr<WakeSignal> wake_ = WakeSignal::make();
    std::uint64_t changeListener_ = 0;
    std::uint64_t frontmostListener_ = 0;

    mutable std::mutex mutex_;
    Platform::Continuation<UiEvent> continuation_;
    Platform::Task<void> observationTask_;
    bool stopped_ = true;
    bool stopping_ = false;
    std::optional<std::string> lastForeground_;
    std::optional<std::string> lastWindow_;
    // The application in front at the last complete identity read, and its change mark before it
    // (Platform::Accessibility::changeMark).
    struct Unchanged {
        std::int32_t pid = 0;
        std::uint64_t mark = 0;
    };
    std::optional<Unchanged> unchanged_;
    std::uint64_t epoch_ = 0;
    Platform::Task<void> feedDrain_;
    std::vector<Platform::Task<void>> stoppingTasks_;  // what the stop in progress waits for

    // The last complete walk (or, before one, the last cut walk) of each of the most recently walked
    // windows, for the walks cut short after them (keepCompleteWalk); the most recent last.
    static constexpr std::size_t keptCompleteWalks = 8;
    struct CompleteWalk {
        std::string app;
        std::string windowID;
        std::string title;
        std::vector<AccessibilityTreeNode> nodes;
        std::optional<std::string> browserURL;
        // A walk cut short, kept only while the window has given no complete one since.
        bool cut = false;
    };
    std::mutex completeMutex_;
    std::vector<CompleteWalk> completeWalks_;

    // The focused window's last complete walk, and what it depended on: while the application's
    // content mark (Platform::Accessibility::contentMark) is the one it had before that walk began
    // and the window, its title, document, frame and the walk's configuration are the same, a walk
    // of the window reads what that walk read. An application that does not tell of its elements'
    // bounds (a browser) has a mark that leaves them out (contentMarkExceptBounds): its walks that
    // reached a shown page stand in for later ones only while elements of the page (`probes`) are
    // where the walk found them, as a page scrolls and reflows without telling.
    struct WalkedWindow {
        std::int32_t pid = 0;
        std::string app;
        Platform::AccessibilityElement window{"", ""};
        std::string title;
        std::optional<std::string> document;
        Rect frame;
        Rect reference;
        TreeWalkerConfig config;
        bool operator==(const WalkedWindow&) const = default;
    };
    struct Probe {
        Platform::AccessibilityElement element{"", ""};
        NodeBounds bounds;
    };
    // The walk settings as far as what a complete walk reads goes: the node and time budgets of one
    // walk (the application's walk budget changes them as its walks grow cheaper or dearer) are
    // left out; see ReusableWalk::holds.
    static TreeWalkerConfig readingSettings(TreeWalkerConfig config);
    struct ReusableWalk {
        WalkedWindow walked;
        std::uint64_t mark = 0;
        std::vector<AccessibilityTreeNode> nodes;
        // How long the walk took.
        double duration = 0;
        // Whether a walk under `config` would have read the same: the walk holds no more nodes than
        // it may, and took no longer than it may.
        bool holds(const TreeWalkerConfig& config) const;
        // The page address its reads noticed.
        std::optional<std::string> browserURL;
        // Only of a walk on a mark that leaves bounds out: a few elements of its page, spread over
        // the walk, each with the bounds the walk gave it.
        std::vector<Probe> probes;
    };
    // Of the elements a probing walk placed (in reading order), those to look at later: a few
    // within the page the walk showed, spread over the walk; none without a shown page.
    static std::vector<Probe> probesOf(const std::vector<Probe>& placed, const std::vector<AccessibilityTreeNode>& nodes);
    // Whether each probe is where it was, in a window at `window` whose bounds are fractions of `reference`.
    bool stillPlaced(const std::vector<Probe>& probes, const Rect& window, const Rect& reference);
    std::mutex reusableMutex_;
    std::optional<ReusableWalk> reusable_;
    // What the reads of the focused window before its last walk found, with the application's
    // content mark (as for ReusableWalk) before them: while the mark stays the same, the
    // application is still there with the same window focused, titled, named and showing the same
    // document, so a walk asks for none of them again.
    struct WindowReads {
        std::int32_t pid = 0;
        std::string app;
        std::uint64_t mark = 0;
        Platform::AccessibilityElement window{"", ""};
        std::string title;
        bool identifierRead = false;
        std::optional<std::string> identifier;
        std::optional<std::string> document;
    };
    std::optional<WindowReads> windowReads_;
    // The browser's windows whose playback outline found no node to tell a web address, each with
    // its title and document then and the mark (Platform::Accessibility::contentMarkExceptBounds)
    // before the outline began; at most playbackWindows, the most recent last.
    struct QuietOutline {
        std::string windowID;
        std::string title;
        std::optional<std::string> document;
        std::uint64_t mark = 0;
        bool operator==(const QuietOutline&) const = default;
    };
    std::vector<QuietOutline> quietOutlines_;
    // A playback pass that found every window of the browser quiet, with the browser's mark (as
    // above) before the pass: while the mark stays the same, a pass would read the same windows,
    // titles and documents and find each quiet again.
    struct QuietPass {
        std::int32_t pid = 0;
        std::uint64_t mark = 0;
    };
    std::optional<QuietPass> quietPass_;
    // The applications whose walks have reached a web page. A browser tells of no page that starts or
    // stops showing (a tab switched, a page opened): a walk of one of their windows that reaches no
    // page was taken in passing and stands in for no later walk.
    std::set<std::string> showPages_;
};

}  // namespace ruvuzavoreduvoz
