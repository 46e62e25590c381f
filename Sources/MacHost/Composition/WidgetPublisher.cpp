#include "MacHost/Composition/WidgetPublisher.hpp"

#include "Domain/TimeRange.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/Composition/AppController.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace MacHost {

namespace {

// What one publication works with, taken when it was asked for.
struct Captured {
    Platform::Instant now{};
    Platform::Calendar calendar;
    Runtime::RuntimeSnapshot snapshot{};
    std::optional<Localization::Language> language{};
    std::optional<std::string> notice{};
    bool force = false;
    // Started as the follow-up of a publication dropped as stale.
    bool afterStaleDrop = false;
    std::filesystem::path directory{};
    std::shared_ptr<LocalStore::Store> store{};
    std::function<Platform::Awaitable<FocusWidgets::StatisticsSnapshot>(
        FocusWidgets::StatisticsSnapshot::MakeParameters)>
        make{};
};

}  // namespace

struct WidgetPublisher::State : std::enable_shared_from_this<State> {
    explicit State(Parameters p) : parameters(std::move(p)) {}

    Parameters parameters;
    FocusWidgets::WidgetPublication publication{};
    std::optional<std::string> failure{};
    Platform::Task<void> task{};
    bool taskRunning = false;
    bool forcePending = false;
    // The last publication dropped its snapshot as stale; the next one to start is its follow-up.
    bool followsStaleDrop = false;

    Inputs inputs() const { return parameters.inputs ? parameters.inputs() : Inputs{}; }

    void request(bool force);
    void publishFailure() {
        failure = publication.failure;
        if (parameters.changed) parameters.changed();
    }
    void finish() {
        taskRunning = false;
        task = {};
        if (forcePending) {
            forcePending = false;
            request(true);
        }
        // A follow-up that could not start leaves no mark on later publications.
        followsStaleDrop = false;
    }
    // Settles a snapshot that was made in time for the decision.
    void decide(FocusWidgets::StatisticsSnapshot snapshot, const Captured& captured);
};

namespace {

Platform::Awaitable<void> publish(std::weak_ptr<WidgetPublisher::State> weak, Captured captured) {
    bool healthy = false;
    bool running = false;
    {
        auto state = weak.lock();
        if (!state) co_return;
        if (!state->inputs().closing) {
            healthy = AppController::isHealthy(captured.snapshot);
            running = captured.snapshot.focus.running();
        }
    }

    const Platform::Instant now = captured.now;
    const Domain::TimeRange range(now - WidgetPublisher::lookBack, now);
    std::optional<FocusWidgets::StatisticsSnapshot> made;
    std::exception_ptr error;
    bool cancelled = false;
    try {
        auto previewing = LocalStore::Store::onExecutor(
            captured.store, [range, now](LocalStore::Store& store) { return store.activityPreview(range, now); });
        LocalStore::ActivityListing listing = co_await std::move(previewing);
        auto reading = captured.store->deepWork(range);
        std::vector<Domain::DeepWork> works = co_await std::move(reading);
        FocusWidgets::StatisticsSnapshot::MakeParameters parameters{.reader = *captured.store,
                                                                    .works = std::move(works),
                                                                    .spans = std::move(listing.spans),
                                                                    .at = now,
                                                                    .language = captured.language,
                                                                    .calendar = captured.calendar,
                                                                    .healthy = healthy,
                                                                    .running = running};
        auto making = captured.make(std::move(parameters));
        made = co_await std::move(making);
        auto asking = Platform::isCancelled();
        cancelled = co_await std::move(asking);
    } catch (const Platform::CancellationError&) {
        cancelled = true;
    } catch (...) {
        error = std::current_exception();
    }

    auto state = weak.lock();
    if (!state) co_return;
    try {
        if (error) {
            state->publication.didFail(error, now);
            state->publishFailure();
        } else if (made && !cancelled && !state->forcePending) {
            state->decide(std::move(*made), captured);
        }
    } catch (...) {
        // A failing observer must not leave the publication marked as running forever.
        state->finish();
        throw;
    }
    state->finish();
}

}  // namespace

void WidgetPublisher::State::decide(FocusWidgets::StatisticsSnapshot snapshot, const Captured& captured) {
    snapshot.notice = captured.notice;

    // Without charts there is nothing a follow-up could do better: a check, and the next unforced
    // attempt waits its 300 seconds.
    if (!snapshot.charts) {
        publication.didCheck(captured.now);
        publishFailure();
        return;
    }

    // Made for a day, a zone or a language that is no longer the present one: never written. One
    // forced follow-up is made at once; when that one is stale as well, it counts as a check, so
    // that a source that stays stale cannot keep the store busy in a loop.
    const bool stale = !snapshot.charts->isCurrent(parameters.clock->now(), Platform::Calendar::current()) ||
                       inputs().language != captured.language;
    if (stale) {
        if (!captured.afterStaleDrop) {
            followsStaleDrop = true;
            forcePending = true;
            return;
        }
        publication.didCheck(captured.now);
        publishFailure();
        return;
    }

    if (!publication.shouldPublish(snapshot, captured.force)) {
        publication.didCheck(captured.now);
        publishFailure();
        return;
    }
    bool written = false;
    try {
        FocusWidgets::StatisticsSnapshotStore::write(snapshot, captured.directory);
        written = true;
    } catch (...) {
        publication.didFail(std::current_exception(), captured.now);
    }
    if (written) {
        publication.didPublish(snapshot);
        if (parameters.reloadTimelines) parameters.reloadTimelines();
    }
    publishFailure();
}

void WidgetPublisher::State::request(bool force) {
    Inputs current = inputs();
    if (current.isolated && !current.resourceRun) return;
    if (!current.store) return;
    if (!current.widgetDirectory) return;
    if (taskRunning) {
        forcePending = forcePending || force;
        return;
    }

    Captured captured{.now = parameters.clock->now(),
                      .calendar = Platform::Calendar::current(),
                      .snapshot = std::move(current.snapshot),
                      .language = current.language,
                      .notice = std::nullopt,
                      .force = force,
                      .directory = std::move(*current.widgetDirectory),
                      .store = std::move(current.store),
                      .make = parameters.make};
    if (!current.accessibilityGranted) captured.notice = Localization::localized("需要授权辅助功能。");

    if (!publication.isDue(captured.now, force)) return;

    captured.afterStaleDrop = followsStaleDrop;
    followsStaleDrop = false;
    taskRunning = true;
    auto body = publish(weak_from_this(), std::move(captured));
    task = Platform::spawn(parameters.main, std::move(body));
}

WidgetPublisher::WidgetPublisher(Parameters parameters) {
    if (!parameters.main) throw std::invalid_argument("WidgetPublisher needs the main thread's executor");
    if (!parameters.clock) throw std::invalid_argument("WidgetPublisher needs a clock");
    if (!parameters.make) parameters.make = &FocusWidgets::StatisticsSnapshot::make;
    state_ = std::make_shared<State>(std::move(parameters));
}

WidgetPublisher::~WidgetPublisher() = default;

void WidgetPublisher::publishWidget(bool force) { state_->request(force); }

namespace {

Platform::Awaitable<void> untilIdle(std::weak_ptr<WidgetPublisher::State> weak) {
    for (;;) {
        Platform::Task<void> task;
        {
            auto state = weak.lock();
            if (!state || !state->taskRunning) co_return;
            task = state->task;
        }
        try {
            auto waiting = task.value();
            co_await std::move(waiting);
        } catch (...) {
            // The publication's own failure was recorded where it happened; only its end counts.
        }
    }
}

}  // namespace

Platform::Awaitable<void> WidgetPublisher::awaitIdle() { return untilIdle(state_); }

const std::optional<std::string>& WidgetPublisher::widgetFailure() const { return state_->failure; }

const FocusWidgets::WidgetPublication& WidgetPublisher::publication() const { return state_->publication; }

bool WidgetPublisher::isPublishing() const { return state_->taskRunning; }

bool WidgetPublisher::forcePending() const { return state_->forcePending; }

}  // namespace MacHost
