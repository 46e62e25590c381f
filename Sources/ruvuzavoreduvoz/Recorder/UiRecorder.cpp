#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Foundation/AppIdentifiers.hpp"
#include "Platform/Foundation/Url.hpp"
#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"
#include "ruvuzavoreduvoz/Privacy/Filter.hpp"
#include "ruvuzavoreduvoz/Privacy/Incognito.hpp"
#include "ruvuzavoreduvoz/Privacy/NativeIncognitoCache.hpp"
#include "ruvuzavoreduvoz/Privacy/PasswordManagers.hpp"
#include "ruvuzavoreduvoz/Privacy/UrlPolicy.hpp"
#include "ruvuzavoreduvoz/Snapshot/AXMeasurement.hpp"
#include "ruvuzavoreduvoz/Walk/ChromeMetadata.hpp"
#include "ruvuzavoreduvoz/Walk/MacTraversal.hpp"
#include "ruvuzavoreduvoz/Walk/NodeReader.hpp"
#include "ruvuzavoreduvoz/Walk/TreeWalker.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <limits>
#include <unordered_set>
#include <vector>

namespace ruvuzavoreduvoz {

namespace Attr = Platform::AccessibilityAttribute;

namespace {

std::optional<std::string> textOf(const Platform::AccessibilityReading& reading) {
    if (!reading) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*reading)) return *text;
    if (const auto* url = std::get_if<Platform::AccessibilityUrl>(&*reading)) return url->absolute;
    return std::nullopt;
}

std::optional<Platform::AccessibilityElement> elementOf(const Platform::AccessibilityReading& reading) {
    if (!reading) return std::nullopt;
    if (const auto* element = std::get_if<Platform::AccessibilityElement>(&*reading)) return *element;
    return std::nullopt;
}

// A single attribute read as text: a text unchanged, an address as its absolute form.
std::optional<std::string> string(Platform::Accessibility& ax, const Platform::AccessibilityElement& element,
                                  std::string_view attribute) {
    return textOf(ax.value(element, attribute));
}

std::optional<Platform::AccessibilityElement> element(Platform::Accessibility& ax,
                                                      const Platform::AccessibilityElement& of,
                                                      std::string_view attribute) {
    return elementOf(ax.value(of, attribute));
}

// The window a walk reads: the application's window whose hash in decimal is `windowID`, or else
// its focused window.
std::optional<Platform::AccessibilityElement> findWindow(Platform::Accessibility& ax,
                                                         const Platform::AccessibilityElement& application,
                                                         const std::optional<std::string>& windowID) {
    if (!windowID) return element(ax, application, Attr::focusedWindow);
    const auto windows = ax.value(application, Attr::windows);
    const auto* list = windows ? std::get_if<std::vector<Platform::AccessibilityElement>>(&*windows) : nullptr;
    if (!list) return std::nullopt;
    for (const auto& window : *list)
        if (std::to_string(window.hash()) == *windowID) return window;
    return std::nullopt;
}

// A point or size, reading `at` of a batch read; zero when missing or of another kind.
template <class T>
T measure(const std::optional<std::vector<Platform::AccessibilityReading>>& readings, std::size_t at) {
    if (readings && at < readings->size() && (*readings)[at])
        if (const auto* value = std::get_if<T>(&*(*readings)[at])) return *value;
    return T{};
}

// An element's frame, in one read of its position and size; zero where either is missing.
Rect frameOf(Platform::Accessibility& ax, const Platform::AccessibilityElement& element) {
    static constexpr std::array<std::string_view, 2> names{Attr::position, Attr::size};
    const auto readings = ax.values(element, names);
    const auto position = measure<Platform::AccessibilityPoint>(readings, 0);
    const auto size = measure<Platform::AccessibilitySize>(readings, 1);
    return Rect{position.x, position.y, size.width, size.height};
}

// The path of a document address when it is a file address.
std::optional<std::string> documentPathOf(const std::optional<std::string>& document) {
    if (!document) return std::nullopt;
    const auto url = Platform::Url::parse(*document);
    if (!url || !url->scheme()) return std::nullopt;
    std::string scheme = *url->scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (scheme != "file") return std::nullopt;
    return Platform::Url::percentDecode(url->path()).value_or(url->path());
}

// What `reads` returns, its reads made as one series of the service's calls.
template <class T>
T readTogether(Platform::Accessibility& ax, const std::function<T()>& reads) {
    std::optional<T> result;
    ax.together([&] { result.emplace(reads()); });
    return std::move(*result);
}

std::size_t capacityOf(std::int64_t maxBufferSize) {
    if (maxBufferSize <= 0) return 0;
    return static_cast<std::size_t>(maxBufferSize);
}

// What of a web page a walk's nodes reach: none, only pages off the window, or a page on it (or one
// whose place was not read).
enum class PageSight { none, offScreen, shown };
PageSight pageSight(const std::vector<AccessibilityTreeNode>& nodes) {
    PageSight sight = PageSight::none;
    for (const AccessibilityTreeNode& node : nodes) {
        if (node.role != TreeWalker::webAreaRole) continue;
        if (node.onScreen != false) return PageSight::shown;
        sight = PageSight::offScreen;
    }
    return sight;
}

// The most elements of a page whose places stand for the page's.
constexpr std::size_t pageProbes = 5;

// The bounds of the first page shown on the window.
std::optional<NodeBounds> shownPageBounds(const std::vector<AccessibilityTreeNode>& nodes) {
    for (const AccessibilityTreeNode& node : nodes)
        if (node.role == TreeWalker::webAreaRole && node.onScreen != false) return node.bounds;
    return std::nullopt;
}

// Whether `inner` lies within `outer`, and clear of the edges of the rectangle both are fractions of
// (there a move may leave the bounds as they were, clamped).
bool wellWithin(const NodeBounds& inner, const NodeBounds& outer) {
    return inner.left > 0 && inner.top > 0 && inner.left + inner.width < 1 && inner.top + inner.height < 1 &&
           inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

}  // namespace

std::shared_ptr<UiRecorder> UiRecorder::make(Parameters parameters) {
    return std::shared_ptr<UiRecorder>(new UiRecorder(std::move(parameters)));
}

UiRecorder::UiRecorder(Parameters parameters)
    : config_(std::move(parameters.config)),
      activityFeed_(std::make_shared<ActivityFeed>()),
      ax_(std::move(parameters.accessibility)),
      workspace_(std::move(parameters.workspace)),
      mainThread_(std::move(parameters.mainThread)),
      frontmost_(parameters.frontmost ? std::move(parameters.frontmost) : FrontmostApplication::make(workspace_)),
      clock_(parameters.clock ? std::move(parameters.clock) : Platform::systemClock()),
      executor_(parameters.executor ? *parameters.executor : Platform::backgroundExecutor()),
      reader_(std::make_unique<AccessibilityReader>(AccessibilityReader::Parameters{
          .config = config_, .processID = parameters.processID, .clock = clock_})),
      secureInput_(std::move(parameters.secureInput)),
      enhanced_(parameters.enhancedAccessibility
                    ? std::move(parameters.enhancedAccessibility)
                    : std::shared_ptr<EnhancedAccessibility>(std::shared_ptr<void>(), &EnhancedAccessibility::shared())) {
    if (ax_) changeListener_ = ax_->addChangeListener([wake = wake_] { wake->notify(); });
    frontmostListener_ = frontmost_->addListener([wake = wake_] { wake->notify(); });
}

UiRecorder::~UiRecorder() {
    if (ax_) ax_->removeChangeListener(changeListener_);
    frontmost_->removeListener(frontmostListener_);
    // A recording left running ends here: its consumer sees the end, and its loop ends at its next
    // pass since it can no longer reach the recorder.
    std::lock_guard lock(mutex_);
    if (continuation_.isValid()) continuation_.finish();
    if (observationTask_.isValid()) observationTask_.cancel();
    if (feedDrain_.isValid()) feedDrain_.cancel();
}

PermissionStatus UiRecorder::checkPermissions() const { return PermissionStatus{.accessibility = ax_->isTrusted()}; }

void UiRecorder::requestPermissions() const { ax_->requestTrust(); }

Platform::Awaitable<RecordingHandle> UiRecorder::start() {
    if (!ax_->isTrusted()) throw CaptureError::permission();
    auto [stream, continuation] =
        Platform::makeStream<UiEvent>(Platform::StreamBuffering::keepingOldest(capacityOf(config_.maxBufferSize)));
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!stopped_ || stopping_) throw CaptureError::system(-1);
        stopped_ = false;
        ++epoch_;
        lastForeground_.reset();
        lastWindow_.reset();
        unchanged_.reset();
        continuation_ = continuation;
        generation = epoch_;
    }
    auto task = Platform::spawn(executor_, loop(weak_from_this(), generation, clock_));
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || epoch_ != generation) {
            task.cancel();
        } else {
            // A loop left from a recording that ended by itself (its buffer overflowed) would end at
            // its next check of the generation; it is cancelled so that it reads nothing more.
            if (observationTask_.isValid()) observationTask_.cancel();
            observationTask_ = task;
        }
        if (stopped_ || epoch_ != generation) throw CaptureError::system(-1);
    }
    auto self = shared_from_this();
    co_return RecordingHandle(stream, [self] { return self->stop(); });
}

Platform::Awaitable<void> UiRecorder::stop() {
    std::vector<Platform::Task<void>> tasks;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            tasks = stoppingTasks_;
        } else {
            first = true;
            stopping_ = true;
            stopped_ = true;
            ++epoch_;
            if (continuation_.isValid()) continuation_.finish();
            continuation_ = {};
            if (observationTask_.isValid()) tasks.push_back(std::exchange(observationTask_, {}));
            if (feedDrain_.isValid()) tasks.push_back(std::exchange(feedDrain_, {}));
            stoppingTasks_ = tasks;
        }
    }
    if (first)
        for (auto& task : tasks) task.cancel();
    // A second stop waits for the same tasks as the first one, so both return after the loop ended.
    for (auto& task : tasks) {
        try {
            auto ending = task.value();
            co_await std::move(ending);
        } catch (...) {
            // A cancelled loop or drain ends with CancellationError; its end is all that matters.
        }
    }
    if (first) {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        stoppingTasks_.clear();
    }
}

Platform::Awaitable<std::shared_ptr<ActivityFeed>> UiRecorder::startActivityOnly() {
    auto starting = start();
    RecordingHandle handle = co_await std::move(starting);
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = epoch_;
    }
    auto drain = [](Platform::Stream<UiEvent> events) -> Platform::Awaitable<void> {
        try {
            for (;;) {
                auto next = events.next();
                if (!(co_await std::move(next))) break;
            }
        } catch (...) {
            // The stream's error ends the drain like its end.
        }
    };
    auto task = Platform::spawn(executor_, drain(handle.events));
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || epoch_ != generation) task.cancel();
        else feedDrain_ = task;
    }
    co_return activityFeed_;
}

Platform::Awaitable<StartedRecording> UiRecorder::startWithActivityFeed() {
    auto starting = start();
    RecordingHandle handle = co_await std::move(starting);
    co_return StartedRecording{.handle = std::move(handle), .feed = activityFeed_};
}

Platform::Awaitable<std::optional<UiApplication>> UiRecorder::currentApplication() {
    auto asking = foreground(false);
    std::optional<Foreground> foreground = co_await std::move(asking);
    if (!foreground) co_return std::nullopt;
    co_return UiApplication{.id = foreground->id, .name = foreground->name};
}

// ----- snapshots -----

Platform::Awaitable<TreeSnapshot> UiRecorder::snapshot(TreeWalkerConfig config) {
    if (!ax_->isTrusted()) throw CaptureError::permission();
    auto asking = foreground(config.captureAppIdentity);
    const std::optional<Foreground> before = co_await std::move(asking);
    if (!before) throw CaptureError::noForeground();
    auto walking = walkOnWorker(*before, std::move(config));
    TreeSnapshot snapshot = co_await std::move(walking);
    // The window walked must still belong to the application in front.
    auto askingAgain = foreground(false);
    const std::optional<Foreground> after = co_await std::move(askingAgain);
    if (!after || after->pid != before->pid) throw CaptureError::incoherent();
    co_return snapshot;
}

Platform::Awaitable<TreeSnapshot> UiRecorder::diagnosticSnapshot(std::int32_t pid, TreeWalkerConfig config) {
    if (!ax_->isTrusted()) throw CaptureError::permission();
    auto workspace = workspace_;
    const bool metadata = config.captureAppIdentity;
    auto looking = Platform::onMainThread(*mainThread_, [workspace, pid, metadata]() -> std::optional<Foreground> {
        const auto application = workspace->application(pid);
        if (!application || workspace->hasTerminated(pid)) return std::nullopt;
        Foreground foreground;
        foreground.pid = pid;
        foreground.id = application->id ? *application->id : "pid:" + std::to_string(pid);
        foreground.name = application->localizedName.value_or("");
        if (metadata) {
            foreground.version = application->version;
            foreground.executable = application->executableName;
        }
        return foreground;
    });
    const std::optional<Foreground> found = co_await std::move(looking);
    if (!found) throw CaptureError::noForeground();
    auto walking = walkOnWorker(*found, std::move(config));
    co_return co_await std::move(walking);
}

// ----- playback snapshots -----

TreeWalkerConfig UiRecorder::playbackConfig() {
    TreeWalkerConfig config;
    config.semanticStructure = true;
    config.captureAppIdentity = true;
    config.maxNodesOverride = 2000;
    config.walkTimeoutOverride = 0.25;
    config.enableLineBounds = false;
    return config;
}

std::vector<std::string> UiRecorder::playbackWindowIDs(Platform::Accessibility& ax, std::int32_t pid) {
    std::vector<std::string> identifiers;
    const auto application = ax.application(pid);
    if (!application) return identifiers;
    ax.setMessagingTimeout(*application, elementTimeout);
    const auto windows = ax.value(*application, Attr::windows);
    const auto* list = windows ? std::get_if<std::vector<Platform::AccessibilityElement>>(&*windows) : nullptr;
    if (!list) return identifiers;
    const std::size_t count = std::min(list->size(), playbackWindows);
    for (std::size_t i = 0; i < count; ++i) {
        const Platform::AccessibilityElement& window = (*list)[i];
        ax.setMessagingTimeout(window, elementTimeout);
        const auto minimized = ax.value(window, Attr::minimized);
        const bool* flag = minimized ? std::get_if<bool>(&*minimized) : nullptr;
        if (flag && *flag) continue;
        identifiers.push_back(std::to_string(window.hash()));
    }
    return identifiers;
}

Platform::Awaitable<std::vector<TreeSnapshot>> UiRecorder::playbackSnapshots() {
    if (!ax_->isTrusted()) throw CaptureError::permission();
    auto workspace = workspace_;
    auto looking = Platform::onMainThread(*mainThread_, [workspace]() -> std::optional<Foreground> {
        for (const Platform::RunningApplication& application : workspace->runningApplications()) {
            if (application.id != browserIdentifier || !application.pid) continue;
            return Foreground{.pid = *application.pid,
                              .id = std::string(browserIdentifier),
                              .name = application.localizedName.value_or(std::string(browserName)),
                              .version = std::nullopt,
                              .executable = std::string(browserName)};
        }
        return std::nullopt;
    });
    const std::optional<Foreground> browser = co_await std::move(looking);
    if (!browser) co_return std::vector<TreeSnapshot>{};
    if (!reader_->permits(browser->pid, browser->name)) throw CaptureError::excluded();
    const std::optional<std::uint64_t> markBefore = ax_->contentMarkExceptBounds(browser->pid);
    if (markBefore) {
        std::lock_guard lock(reusableMutex_);
        if (quietPass_ && quietPass_->pid == browser->pid && quietPass_->mark == *markBefore)
            co_return std::vector<TreeSnapshot>{};
    }

    auto self = shared_from_this();
    auto listing = reader_->worker().read<std::vector<std::string>>(
        windowListTimeout, true, [self, pid = browser->pid] {
            return readTogether<std::vector<std::string>>(*self->ax_,
                                                          [&] { return playbackWindowIDs(*self->ax_, pid); });
        });
    const std::vector<std::string> windowIDs = co_await std::move(listing);

    std::vector<TreeSnapshot> found;
    for (const std::string& windowID : windowIDs) {
        if (!reader_->permits(browser->pid, browser->name)) continue;
        std::optional<TreeSnapshot> snapshot;
        try {
            auto walking = reader_->worker().read<std::optional<TreeSnapshot>>(
                playbackWalkTimeout, true, [self, browser = *browser, windowID] {
                    return readTogether<std::optional<TreeSnapshot>>(
                        *self->ax_, [&] { return self->walk(browser, playbackConfig(), windowID, true); });
                });
            snapshot = co_await std::move(walking);
        } catch (const Platform::CancellationError&) {
            throw;
        } catch (...) {
            // A window that cannot be walked, or must not be, is left out.
            continue;
        }
        if (!snapshot) continue;
        const bool players = snapshot->players ? !snapshot->players->players.empty()
                                               : !PlayerInspection::inspect(*snapshot).players.empty();
        if (players) found.push_back(std::move(*snapshot));
    }
    {
        std::lock_guard lock(reusableMutex_);
        const auto quietOnMark = [&](const std::string& windowID) {
            return std::any_of(quietOutlines_.begin(), quietOutlines_.end(), [&](const QuietOutline& kept) {
                return kept.windowID == windowID && kept.mark == *markBefore;
            });
        };
        if (markBefore && found.empty() && !windowIDs.empty() &&
            std::all_of(windowIDs.begin(), windowIDs.end(), quietOnMark))
            quietPass_ = QuietPass{browser->pid, *markBefore};
        else
            quietPass_.reset();
    }
    co_return found;
}

Platform::Awaitable<TreeSnapshot> UiRecorder::walkOnWorker(Foreground foreground, TreeWalkerConfig config) {
    if (!reader_->permits(foreground.pid, foreground.name)) throw CaptureError::excluded();
    const double walkTime = config.walkTimeoutOverride.value_or(config.timeout);
    // The operation may outlive this wait (a timeout): it holds the recorder until it ends.
    auto self = shared_from_this();
    auto reading = reader_->worker().read<TreeSnapshot>(
        walkTime + snapshotMargin, true,
        [self, foreground = std::move(foreground), config = std::move(config)] {
            return readTogether<TreeSnapshot>(*self->ax_, [&] { return *self->walk(foreground, config, std::nullopt); });
        });
    co_return co_await std::move(reading);
}

void UiRecorder::pause(double seconds) const {
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    clock_->schedule(seconds, [done] { done->set_value(); });
    ended.wait();
}

TreeWalkerConfig UiRecorder::readingSettings(TreeWalkerConfig config) {
    config.maxNodesOverride.reset();
    config.walkTimeoutOverride.reset();
    return config;
}

bool UiRecorder::ReusableWalk::holds(const TreeWalkerConfig& config) const {
    return static_cast<std::int64_t>(nodes.size()) <= config.maxNodesOverride.value_or(config.maxNodes) &&
           duration <= config.walkTimeoutOverride.value_or(config.timeout);
}

std::vector<UiRecorder::Probe> UiRecorder::probesOf(const std::vector<Probe>& placed,
                                                   const std::vector<AccessibilityTreeNode>& nodes) {
    const std::optional<NodeBounds> page = shownPageBounds(nodes);
    if (!page) return {};
    std::vector<const Probe*> inside;
    for (const Probe& probe : placed)
        if (wellWithin(probe.bounds, *page)) inside.push_back(&probe);
    // Spread from the first to the last: a page's fixed parts (a header, a side bar) stay put as the
    // rest scrolls.
    std::vector<Probe> probes;
    for (std::size_t i = 0; i < pageProbes && !inside.empty(); ++i) {
        const Probe* probe = inside[i * (inside.size() - 1) / (pageProbes - 1)];
        if (probes.empty() || !(probes.back().element == probe->element)) probes.push_back(*probe);
    }
    return probes;
}

bool UiRecorder::stillPlaced(const std::vector<Probe>& probes, const Rect& window, const Rect& reference) {
    if (probes.empty()) return true;
    bool placed = true;
    ax_->together([&] {
        for (const Probe& probe : probes) {
            // A probe that cannot be read has no size, and so no bounds.
            const auto now = AXMeasurement::placement(frameOf(*ax_, probe.element), window, reference);
            if (!now || now->bounds != probe.bounds) {
                placed = false;
                return;
            }
        }
    });
    return placed;
}

std::optional<TreeSnapshot> UiRecorder::walk(const Foreground& foreground, const TreeWalkerConfig& config,
                                             const std::optional<std::string>& windowID, bool playback) {
    Platform::Accessibility& ax = *ax_;

    // Gates that need no read.
    if (foreground.id == passwordsIdentifier) throw CaptureError::excluded();
    if (TreeWalkerConfig::excludes(foreground.name)) throw CaptureError::excluded();
    if (Privacy::PasswordManagers::excludes(foreground.id, foreground.name, foreground.executable))
        throw CaptureError::excluded();
    if (config_.skipSecureInput && secureInput_ && secureInput_->enabled()) throw CaptureError::protectedInput();

    // The application's content mark before any read: the walk that follows may stand for a later
    // one while it stays the same. One that leaves bounds out asks the page's probes too.
    std::optional<std::uint64_t> contentMark;
    bool probing = false;
    if (!playback && !windowID) {
        contentMark = ax.contentMark(foreground.pid);
        if (!contentMark) probing = (contentMark = ax.contentMarkExceptBounds(foreground.pid)).has_value();
    }
    const bool marked = contentMark.has_value();
    const std::uint64_t markBefore = contentMark.value_or(0);

    Platform::Instant startInstant = clock_->now();
    double start = clock_->uptime();
    const double walkTime = config.walkTimeoutOverride.value_or(config.timeout);
    const auto application = ax.application(foreground.pid);
    if (!application) throw CaptureError::noForeground();
    ax.setMessagingTimeout(*application, elementTimeout);
    // The reads of the window that the last walk confirmed, while the application has told of no
    // change since they were made: which window is focused, its title, identifier and document.
    std::optional<WindowReads> known;
    if (marked) {
        std::lock_guard lock(reusableMutex_);
        if (windowReads_ && windowReads_->pid == foreground.pid && windowReads_->app == foreground.id &&
            windowReads_->mark == markBefore)
            known = windowReads_;
    }
    const auto window = known ? std::optional(known->window) : findWindow(ax, *application, windowID);
    if (!window) throw CaptureError::noForeground();

    // Gates on the window's title, as read.
    const std::string title = known ? known->title : string(ax, *window, Attr::title).value_or("");
    std::optional<std::string> identifier;
    if (!config_.shouldCapture(foreground.name, title, config.ignoreIncognitoWindows)) throw CaptureError::excluded();
    if (config.ignoreIncognitoWindows) {
        identifier = known && known->identifierRead ? known->identifier : string(ax, *window, Attr::identifier);
        if (Incognito::isPrivate(title, identifier)) throw CaptureError::excluded();
        if (config.enhancedIncognitoDetection && NativeIncognitoCache::shared().isPrivate(foreground.id, title))
            throw CaptureError::excluded();
    }
    if (enhanced_->activate(ax, *application, foreground.pid)) pause(enhancedPause);

    const auto prepare = [&](WalkState& state) {
        state.config = config;
        state.bundleIdentifier = foreground.id;
        state.skipPasswordFields = config_.skipPasswordFields;
        state.applyPIIRemoval = config_.applyPIIRemoval;
    };
    WalkState state;
    prepare(state);

    MacTraversal scene;
    scene.isEditor = MacTraversal::isVSCodeLike(foreground.name);
    if (scene.isEditor) {
        const auto ancestors = focusedAncestors(ax, *clock_, *application, start + walkTime);
        scene.terminalTitle = MacTraversal::focusedTerminal(ancestors);
    }
    std::optional<std::string> document;
    std::optional<std::string> documentPath;
    if (!scene.terminalTitle) {
        document = known ? known->document : string(ax, *window, Attr::document);
        documentPath = documentPathOf(document);
    }
    // The window's frame, in one read: a window moves without telling, and everything below it
    // moves with it.
    const Rect windowRect = frameOf(ax, *window);
    const bool monitorSet = config.monitorWidth > 0 && config.monitorHeight > 0;
    const Rect reference =
        monitorSet ? Rect{config.monitorX, config.monitorY, config.monitorWidth, config.monitorHeight} : windowRect;
    state.window = windowRect;
    state.reference = reference;
    state.lineBudget = LineGeometryBudget::forWalk(config, start);

    UiCaptureConfig windowRules = config_;
    windowRules.ignoredWindows.insert(windowRules.ignoredWindows.end(), config.ignoredWindows.begin(),
                                      config.ignoredWindows.end());
    windowRules.includedWindows.insert(windowRules.includedWindows.end(), config.includedWindows.begin(),
                                       config.includedWindows.end());
    if (!windowRules.shouldCapture(foreground.name, title, config.ignoreIncognitoWindows))
        throw CaptureError::excluded();

    const auto clock = clock_;
    const bool chrome = foreground.id == ChromeMetadata::bundleIdentifier;
    if (playback && chrome && !ChromeMetadata::mayTellWebAddress(document, {})) {
        // An outline that found no node to tell a web address finds none again while the browser
        // tells of no change of what it read (the bounds aside, which it does not go by) and the
        // window's title and document are the same.
        const std::optional<std::uint64_t> mark = ax.contentMarkExceptBounds(foreground.pid);
        const QuietOutline quiet{windowID.value_or(""), title, document, mark.value_or(0)};
        if (mark) {
            std::lock_guard lock(reusableMutex_);
            if (std::find(quietOutlines_.begin(), quietOutlines_.end(), quiet) != quietOutlines_.end()) return std::nullopt;
        }
        // The window without its pages' content, in the walk's order and on the walk's budgets of
        // its own, until a node may tell a web address (the pages come first, so a web page's area
        // shows it within a few reads).
        const double outlineStart = clock_->uptime();
        WalkState outlineState;
        prepare(outlineState);
        outlineState.window = windowRect;
        outlineState.reference = reference;
        outlineState.lineBudget = LineGeometryBudget::forWalk(config, outlineStart);
        NodeReader outlineReader(ax, *clock_, outlineState);
        bool mayTell = false;
        auto steps = outlineReader.steps([clock, outlineStart] { return clock->uptime() - outlineStart; });
        steps.read = [&mayTell, read = std::move(steps.read)](const Platform::AccessibilityElement& element,
                                                              std::int64_t depth, double timeout, bool includeTexts) {
            auto found = read(element, depth, timeout, includeTexts);
            if (!found) return found;
            mayTell = mayTell || ChromeMetadata::mayTellWebAddress(found->node);
            if (found->node.role == TreeWalker::webAreaRole) found->children.clear();
            return found;
        };
        // The walk ends at the first such node, as if its text budget ran out.
        steps.textLimitReached = [&mayTell, limit = std::move(steps.textLimitReached)] { return mayTell || limit(); };
        const TreeWalkResult outline = TreeWalker::walk(*window, config, scene, steps);
        if (!mayTell && !outline.truncated) {
            if (mark && outlineState.timedOutReads == 0) {
                std::lock_guard lock(reusableMutex_);
                std::erase_if(quietOutlines_, [&](const QuietOutline& kept) { return kept.windowID == quiet.windowID; });
                if (quietOutlines_.size() >= playbackWindows) quietOutlines_.erase(quietOutlines_.begin());
                quietOutlines_.push_back(quiet);
            }
            return std::nullopt;
        }
        // The walk proper has the budget it has without the outline: its time is counted as if the
        // outline had not been.
        const double outlineTime = clock_->uptime() - outlineStart;
        startInstant += outlineTime;
        start += outlineTime;
        state.lineBudget = LineGeometryBudget::forWalk(config, start);
    }

    // The walk, or the window's last walk when nothing it read can have changed since it began.
    const WalkedWindow walked{.pid = foreground.pid,
                              .app = foreground.id,
                              .window = *window,
                              .title = title,
                              .document = document,
                              .frame = windowRect,
                              .reference = reference,
                              .config = readingSettings(config)};
    TreeWalkResult result;
    bool reused = false;
    if (marked && !scene.isEditor) {
        std::optional<ReusableWalk> last;
        {
            std::lock_guard lock(reusableMutex_);
            if (reusable_ && reusable_->mark == markBefore && reusable_->walked == walked &&
                reusable_->holds(config) && reusable_->probes.empty() != probing)
                last = reusable_;
        }
        if (last && stillPlaced(last->probes, windowRect, reference)) {
            result.nodes = std::move(last->nodes);
            state.browserURL = std::move(last->browserURL);
            reused = true;
        }
    }
    // While probing: the elements the walk placed inside the window, in reading order.
    std::vector<Probe> placed;
    double duration = 0;
    if (!reused) {
        NodeReader reader(ax, *clock_, state);
        auto steps = reader.steps([clock, start] { return clock->uptime() - start; });
        if (probing) {
            steps.read = [&placed, read = std::move(steps.read)](const Platform::AccessibilityElement& element,
                                                                 std::int64_t depth, double timeout, bool includeTexts) {
                auto found = read(element, depth, timeout, includeTexts);
                if (found && found->node.bounds && found->node.role != TreeWalker::webAreaRole)
                    placed.push_back(Probe{element, *found->node.bounds});
                return found;
            };
        }
        result = TreeWalker::walk(*window, config, scene, steps);
        duration = clock_->uptime() - start;
    }
    // What the reads found, for a later walk that may reuse it: a complete walk in which no element
    // read ran out of time and whose line measurement never met its deadline, as far as timing goes
    // what any walk would have read. (A read the application refuses at once is refused again.)
    // A walk that read not even the window (its read failed, though the window was found and named)
    // holds nothing a later walk would find, and stands in for none.
    bool reusable = marked && !scene.isEditor && !reused && !result.truncated && state.timedOutReads == 0 &&
                    !result.nodes.empty() &&
                    (!config.enableLineBounds || clock_->uptime() < state.lineBudget.deadline);
    if (reusable) {
        // A browser tells of no page that starts or stops showing, and of no page that is laid out,
        // scrolled or moved: a walk that reached no page on the window, of a browser (known as one,
        // or one that showed pages: a browser just started shows its first page after some walks)
        // or with a page still off the window, stands in for no later walk.
        const PageSight sight = pageSight(result.nodes);
        const bool browser = std::find(Platform::AppIdentifiers::browsers.begin(), Platform::AppIdentifiers::browsers.end(),
                                       foreground.id) != Platform::AppIdentifiers::browsers.end();
        {
            std::lock_guard lock(reusableMutex_);
            if (sight == PageSight::shown) showPages_.insert(foreground.id);
            else if (sight == PageSight::offScreen || browser || showPages_.contains(foreground.id)) reusable = false;
        }
        // Without the word of bounds, only a walk with elements of a shown page to look at.
        if (probing) reusable = reusable && !(placed = probesOf(placed, result.nodes)).empty();
    }
    const std::optional<std::string> readURL = state.browserURL;
    if (chrome) state.browserURL = ChromeMetadata::currentURL(document, result.nodes);
    // Only the focused window's walks: the playback walks of other windows read less of them.
    if (!windowID) keepCompleteWalk(foreground.id, std::to_string(window->hash()), title, result, state.browserURL);

    // The same window, untouched, after the walk. After a walk that stood in for one, while the
    // application has told of no change since before the first read (its focus, and the window's
    // title and states, are told), nothing is asked: no read since then can have changed.
    const bool quiet = reused && (probing ? ax.contentMarkExceptBounds(foreground.pid)
                                          : ax.contentMark(foreground.pid)) == contentMark;
    if (!quiet) {
        const auto again = findWindow(ax, *application, windowID);
        if (!again || !(*again == *window)) throw CaptureError::incoherent();
        const auto titleAgain = string(ax, *again, Attr::title);
        if (!titleAgain || *titleAgain != title) throw CaptureError::incoherent();
        if (ax.value(*again, Attr::minimized) == Platform::AccessibilityReading(true)) throw CaptureError::incoherent();
    }
    {
        std::lock_guard lock(reusableMutex_);
        if (reusable) reusable_ = ReusableWalk{walked, markBefore, result.nodes, duration, readURL, std::move(placed)};
        if (marked && !scene.isEditor)
            windowReads_ = WindowReads{foreground.pid, foreground.id, markBefore, *window, title,
                                       config.ignoreIncognitoWindows, identifier, document};
    }

    if (!UrlPolicy(config.ignoredURLs, config.includedURLs).shouldCapture(state.browserURL))
        throw CaptureError::excluded();

    // Assembly. Texts leave redacted when asked; everything above used them as read.
    const auto redacted = [&](const std::string& text) {
        return config_.applyPIIRemoval ? state.filter.redact(text) : text;
    };
    std::optional<std::int64_t> focusedNode;
    for (std::size_t i = 0; i < result.nodes.size(); ++i)
        if (result.nodes[i].isFocused == true) focusedNode = static_cast<std::int64_t>(i);
    TreeSnapshot snapshot(TreeSnapshot::Parameters{
        .timestamp = startInstant,
        .appName = foreground.name,
        .appID = foreground.id,
        .windowTitle = redacted(scene.terminalTitle ? *scene.terminalTitle : title),
        .windowID = std::to_string(window->hash()),
        .nodes = std::move(result.nodes),
        .browserURL = state.browserURL,
        .documentPath = documentPath ? std::optional(redacted(*documentPath)) : std::nullopt,
        .appVersion = config.captureAppIdentity ? foreground.version : std::nullopt,
        .executable = config.captureAppIdentity ? foreground.executable : std::nullopt,
        .focusedNode = focusedNode,
        .truncated = result.truncated,
        .walkDurationMS = (clock_->uptime() - start) * 1000,
        .sourceWindowTitle = scene.terminalTitle ? std::optional(redacted(title)) : std::nullopt,
    });
    snapshot.truncationReason = result.reason;
    if (!config.semanticStructure) snapshot.semanticNodes.clear();
    snapshot.windowBounds = AXMeasurement::normalized(windowRect, reference);
    if (chrome) snapshot.players = PlayerInspection::inspect(snapshot);
    return snapshot;
}

void UiRecorder::keepCompleteWalk(const std::string& app, const std::string& windowID, const std::string& title,
                                  TreeWalkResult& result, std::optional<std::string>& browserURL) {
    // What a reader of the snapshot sees of a node; geometry and focus may move without news.
    const auto sameReading = [](const AccessibilityTreeNode& cut, const AccessibilityTreeNode& complete) {
        return cut.role == complete.role && cut.depth == complete.depth && cut.text == complete.text &&
               cut.value == complete.value && cut.title == complete.title && cut.description == complete.description &&
               cut.url == complete.url;
    };
    std::lock_guard lock(completeMutex_);
    const auto kept = std::find_if(completeWalks_.begin(), completeWalks_.end(), [&](const CompleteWalk& walk) {
        return walk.app == app && walk.windowID == windowID;
    });
    if (!result.truncated) {
        // An unchanged window gives the same nodes walk after walk: they are compared, not copied.
        const bool same = kept != completeWalks_.end() && kept->title == title && kept->browserURL == browserURL &&
                          std::equal(kept->nodes.begin(), kept->nodes.end(), result.nodes.begin(), result.nodes.end(),
                                     [](const AccessibilityTreeNode& a, const AccessibilityTreeNode& b) {
                                         return a.identical(b);
                                     });
        if (same) {
            std::rotate(kept, kept + 1, completeWalks_.end());  // the most recent last
            return;
        }
        if (kept != completeWalks_.end()) completeWalks_.erase(kept);
        if (completeWalks_.size() >= keptCompleteWalks) completeWalks_.erase(completeWalks_.begin());
        completeWalks_.push_back(CompleteWalk{app, windowID, title, result.nodes, browserURL, false});
        return;
    }
    if (kept != completeWalks_.end() && kept->title == title) {
        const bool lostAddress = kept->browserURL && !browserURL;
        const bool lostPage = pageSight(kept->nodes) != PageSight::none && pageSight(result.nodes) == PageSight::none;
        const bool nothingNew = result.nodes.size() < kept->nodes.size() &&
                                std::equal(result.nodes.begin(), result.nodes.end(), kept->nodes.begin(), sameReading);
        if (lostAddress || lostPage || nothingNew) {
            // Still marked truncated, so the application's walk budget hears of it.
            result.nodes = kept->nodes;
            browserURL = kept->browserURL;
            std::rotate(kept, kept + 1, completeWalks_.end());
            return;
        }
        if (!kept->cut) return;
    }
    // Until the window gives a complete walk, the latest cut walk that read something new stands in
    // for one: on a busy desktop every walk of a deep window may be cut.
    if (kept != completeWalks_.end()) completeWalks_.erase(kept);
    if (completeWalks_.size() >= keptCompleteWalks) completeWalks_.erase(completeWalks_.begin());
    completeWalks_.push_back(CompleteWalk{app, windowID, title, result.nodes, browserURL, true});
}

std::vector<AccessibilityAncestor> UiRecorder::focusedAncestors(Platform::Accessibility& ax, const Platform::Clock& clock,
                                                                const Platform::AccessibilityElement& application,
                                                                double deadline) {
    std::vector<AccessibilityAncestor> ancestors;
    auto current = element(ax, application, Attr::focusedUIElement);
    if (!current) return ancestors;
    std::unordered_set<std::uint64_t> visited;
    static constexpr std::array<std::string_view, 4> names{Attr::role, Attr::title, Attr::description, Attr::parent};
    while (ancestors.size() < maxAncestors) {
        const double left = deadline - clock.uptime();
        if (left <= 0) break;
        if (!visited.insert(current->hash()).second) break;
        ax.setMessagingTimeout(*current, std::min(elementTimeout, std::max(left, 0.001)));
        const auto readings = ax.values(*current, names);
        if (!readings || readings->size() != names.size()) break;
        const auto text = [&](std::size_t i) -> std::optional<std::string> {
            const auto& reading = (*readings)[i];
            if (!reading) return std::nullopt;
            if (const auto* value = std::get_if<std::string>(&*reading)) return *value;
            return std::nullopt;
        };
        auto role = text(0);
        if (!role) break;
        ancestors.push_back(AccessibilityAncestor{.role = *role, .title = text(1), .description = text(2)});
        if (*role == TreeWalker::webAreaRole || *role == "AXWindow") break;
        current = elementOf((*readings)[3]);
        if (!current) break;
    }
    return ancestors;
}

Platform::Awaitable<std::optional<Foreground>> UiRecorder::foreground(bool captureMetadata) {
    auto workspace = workspace_;
    auto asking = Platform::onMainThread(*mainThread_, [workspace, captureMetadata]() -> std::optional<Foreground> {
        auto application = workspace->frontmostApplication();
        auto foreground = FrontmostApplication::identity(application);
        if (foreground && captureMetadata) {
            foreground->version = application->version;
            foreground->executable = application->executableName;
        }
        return foreground;
    });
    co_return co_await std::move(asking);
}

// ----- the polling loop -----

Platform::Awaitable<void> UiRecorder::loop(std::weak_ptr<UiRecorder> weak, std::uint64_t generation,
                                           std::shared_ptr<Platform::Clock> clock) {
    for (;;) {
        if (co_await Platform::isCancelled()) co_return;
        std::shared_ptr<WakeSignal> wake;
        std::uint64_t heard = 0;
        PassEnd end = PassEnd::next;
        {
            auto self = weak.lock();
            if (!self) co_return;
            // Taken before the pass reads anything: news that comes during the pass ends the wait.
            wake = self->wake_;
            heard = wake->count();
            auto passing = self->pass(generation);
            end = co_await std::move(passing);
            if (end == PassEnd::stop) co_return;
        }
        try {
            auto pausing = clock->sleep(pollInterval);
            co_await std::move(pausing);
            // Found unchanged, the application in front is looked at again once the service tells of
            // a change of its mark or of trust, or the workspace of another application in front;
            // until then a pass would find the same. The recheck bounds the wait all the same.
            if (end == PassEnd::unchanged) {
                auto waiting = wake->wait(heard, *clock, unchangedRecheck - pollInterval);
                co_await std::move(waiting);
            }
        } catch (const Platform::CancellationError&) {
            // The next round's check ends the loop.
        }
    }
}

bool UiRecorder::lastForegroundIs(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return lastForeground_ == id;
}

bool UiRecorder::ended(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return stopped_ || epoch_ != generation;
}

Platform::Awaitable<UiRecorder::PassEnd> UiRecorder::pass(std::uint64_t generation) {
    if (!ax_->isTrusted()) {
        UiEvent gap(UiEvent::Parameters{
            .timestamp = clock_->now(),
            .data = EventData(EventType::gap, std::nullopt, std::nullopt, GapCause::permission),
        });
        std::lock_guard lock(mutex_);
        emit(std::move(gap), generation);
        if (epoch_ == generation && continuation_.isValid())
            continuation_.finish(std::make_exception_ptr(CaptureError::permission()));
        co_return PassEnd::stop;
    }

    auto cached = frontmost_->cached();
    std::optional<Foreground> foreground = cached.value;
    if (!cached.observing) {
        auto frontmost = frontmost_;
        auto observing = Platform::onMainThread(*mainThread_, [frontmost] { return frontmost->observe(); });
        foreground = co_await std::move(observing);
    }
    if (!foreground || !reader_->permits(foreground->pid, foreground->name)) co_return PassEnd::next;

    // The application's mark before the read. The mark it had before the last read, with that read
    // complete and the application still in front, tells that a read would give the same identity
    // again (or fail, as a busy application's does): either way the pass would emit nothing.
    const std::optional<std::uint64_t> mark = ax_->changeMark(foreground->pid);
    if (mark) {
        std::lock_guard lock(mutex_);
        if (unchanged_ && unchanged_->pid == foreground->pid && unchanged_->mark == *mark &&
            lastForeground_ == foreground->id)
            co_return PassEnd::unchanged;
    }

    std::optional<Identity> identity;
    try {
        const std::int32_t pid = foreground->pid;
        auto reading = reader_->worker().read<Identity>(identityTimeout, true,
                                                        [ax = ax_, pid] {
                                                            return readTogether<Identity>(
                                                                *ax, [&] { return readIdentity(*ax, pid); });
                                                        });
        identity = co_await std::move(reading);
    } catch (...) {
        // A failed read emits nothing and changes nothing.
    }
    if (co_await Platform::isCancelled() || ended(generation)) co_return PassEnd::stop;
    if (!identity) co_return PassEnd::next;
    // A window of the application already in front that cannot be read now is no sign of another
    // window: an empty title or a missing window would be taken for a switch, and the next good read
    // for a switch back.
    if (!identity->complete && lastForegroundIs(foreground->id)) co_return PassEnd::next;

    compareAndEmit(generation, *foreground, *identity);
    std::lock_guard lock(mutex_);
    if (epoch_ != generation) co_return PassEnd::next;
    if (mark && identity->complete) unchanged_ = Unchanged{foreground->pid, *mark};
    else unchanged_.reset();
    co_return PassEnd::next;
}

UiRecorder::Identity UiRecorder::readIdentity(Platform::Accessibility& ax, std::int32_t pid) {
    Identity identity;
    auto application = ax.application(pid);
    if (!application) return identity;
    // The window is read with the application's timeout.
    ax.setMessagingTimeout(*application, elementTimeout);
    static constexpr std::string_view names[] = {Attr::title, Attr::identifier};
    const Platform::FocusedWindowReading focused = ax.focusedWindowValues(*application, names);
    // An application that cannot be read is told apart from one without a window.
    if (!focused.applicationRead) {
        identity.complete = false;
        return identity;
    }
    if (!focused.window) return identity;
    if (const auto& readings = focused.values) {
        if (readings->size() > 0) identity.title = textOf((*readings)[0]).value_or("");
        if (readings->size() > 1) identity.identifier = textOf((*readings)[1]);
    } else {
        identity.complete = false;
    }
    identity.hash = focused.window->hash();
    return identity;
}

void UiRecorder::compareAndEmit(std::uint64_t generation, const Foreground& foreground, const Identity& identity) {
    const std::string key =
        foreground.id + "|" + identity.title + "|" + (identity.hash ? std::to_string(*identity.hash) : "0");
    std::optional<std::string> lastForeground;
    std::optional<std::string> lastWindow;
    {
        std::lock_guard lock(mutex_);
        lastForeground = lastForeground_;
        lastWindow = lastWindow_;
    }
    if (lastWindow != key && config_.shouldCapture(foreground.name, identity.title, true) &&
        !Privacy::PasswordManagers::excludes(foreground.id, foreground.name, foreground.executable) &&
        !Incognito::isPrivate(identity.title, identity.identifier)) {
        // Titles leave the recorder redacted when asked; the key and the rules above use the raw one.
        std::string title = identity.title;
        if (config_.applyPIIRemoval) title = Privacy::Filter().redact(title);
        if (config_.captureAppSwitch && lastForeground != foreground.id) {
            activityFeed_->signal(ActivityKind::appSwitch, clock_->now());
            UiEvent appSwitch = event(EventType::appSwitch, foreground, identity, title);
            std::lock_guard lock(mutex_);
            emit(std::move(appSwitch), generation);
        }
        if (config_.captureWindowFocus && lastWindow != key) {
            UiEvent focus = event(EventType::windowFocus, foreground, identity, title);
            std::lock_guard lock(mutex_);
            emit(std::move(focus), generation);
        }
    }
    std::lock_guard lock(mutex_);
    if (epoch_ == generation) {
        lastForeground_ = foreground.id;
        lastWindow_ = key;
    }
}

UiEvent UiRecorder::event(EventType type, const Foreground& foreground, const Identity& identity,
                          const std::string& title) const {
    return UiEvent(UiEvent::Parameters{
        .timestamp = clock_->now(),
        .relativeMS = 0,
        .data = EventData(type, std::nullopt, std::nullopt, std::nullopt),
        .appName = foreground.name,
        .appID = foreground.id,
        .windowTitle = title,
        .windowID = identity.hash ? std::optional<std::string>(std::to_string(*identity.hash)) : std::nullopt,
    });
}

void UiRecorder::emit(UiEvent event, std::uint64_t generation) {
    if (stopped_ || epoch_ != generation || !continuation_.isValid()) return;
    if (continuation_.yield(std::move(event)) == Platform::YieldResult::dropped) {
        stopped_ = true;
        continuation_.finish(std::make_exception_ptr(CaptureError::overflow()));
    }
}

}  // namespace ruvuzavoreduvoz
