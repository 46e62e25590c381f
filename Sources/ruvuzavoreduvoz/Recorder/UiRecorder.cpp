#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "ruvuzavoreduvoz/Privacy/Filter.hpp"
#include "ruvuzavoreduvoz/Privacy/Incognito.hpp"

#include <cerrno>
#include <limits>

namespace ruvuzavoreduvoz {

namespace Attr = Platform::AccessibilityAttribute;

namespace {

std::optional<std::string> textOf(const Platform::AccessibilityReading& reading) {
    if (!reading) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*reading)) return *text;
    if (const auto* url = std::get_if<Platform::AccessibilityUrl>(&*reading)) return url->absolute;
    return std::nullopt;
}

std::size_t capacityOf(std::int64_t maxBufferSize) {
    if (maxBufferSize <= 0) return 0;
    return static_cast<std::size_t>(maxBufferSize);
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
          .config = config_, .processID = parameters.processID, .clock = clock_})) {}

UiRecorder::~UiRecorder() {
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

Platform::Awaitable<TreeSnapshot> UiRecorder::snapshot(TreeWalkerConfig) {
    throw CaptureError::system(ENOSYS);
    co_return TreeSnapshot{};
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
        {
            auto self = weak.lock();
            if (!self) co_return;
            auto passing = self->pass(generation);
            if (!(co_await std::move(passing))) co_return;
        }
        try {
            auto pausing = clock->sleep(pollInterval);
            co_await std::move(pausing);
        } catch (const Platform::CancellationError&) {
            // The next round's check ends the loop.
        }
    }
}

bool UiRecorder::ended(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return stopped_ || epoch_ != generation;
}

Platform::Awaitable<bool> UiRecorder::pass(std::uint64_t generation) {
    if (!ax_->isTrusted()) {
        UiEvent gap(UiEvent::Parameters{
            .timestamp = clock_->now(),
            .data = EventData(EventType::gap, std::nullopt, std::nullopt, GapCause::permission),
        });
        std::lock_guard lock(mutex_);
        emit(std::move(gap), generation);
        if (epoch_ == generation && continuation_.isValid())
            continuation_.finish(std::make_exception_ptr(CaptureError::permission()));
        co_return false;
    }

    auto cached = frontmost_->cached();
    std::optional<Foreground> foreground = cached.value;
    if (!cached.observing) {
        auto frontmost = frontmost_;
        auto observing = Platform::onMainThread(*mainThread_, [frontmost] { return frontmost->observe(); });
        foreground = co_await std::move(observing);
    }
    if (!foreground || !reader_->permits(foreground->pid, foreground->name)) co_return true;

    std::optional<Identity> identity;
    try {
        const std::int32_t pid = foreground->pid;
        auto reading = reader_->worker().read<Identity>(identityTimeout, true,
                                                        [ax = ax_, pid] { return readIdentity(*ax, pid); });
        identity = co_await std::move(reading);
    } catch (...) {
        // A failed read emits nothing and changes nothing.
    }
    if (co_await Platform::isCancelled() || ended(generation)) co_return false;
    if (!identity) co_return true;

    compareAndEmit(generation, *foreground, *identity);
    co_return true;
}

UiRecorder::Identity UiRecorder::readIdentity(Platform::Accessibility& ax, std::int32_t pid) {
    Identity identity;
    auto application = ax.application(pid);
    if (!application) return identity;
    ax.setMessagingTimeout(*application, elementTimeout);
    const auto focused = ax.value(*application, Attr::focusedWindow);
    const auto* window = focused ? std::get_if<Platform::AccessibilityElement>(&*focused) : nullptr;
    if (!window) return identity;
    ax.setMessagingTimeout(*window, elementTimeout);
    static constexpr std::string_view names[] = {Attr::title, Attr::identifier};
    if (auto readings = ax.values(*window, names)) {
        if (readings->size() > 0) identity.title = textOf((*readings)[0]).value_or("");
        if (readings->size() > 1) identity.identifier = textOf((*readings)[1]);
    }
    identity.hash = window->hash();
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
