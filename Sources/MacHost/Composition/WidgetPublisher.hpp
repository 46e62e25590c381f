#pragma once

// The application's side of the widget snapshot file: decides when a new snapshot of the last eight
// days is made from the store, whether it is worth writing, writes it, asks the widget host to
// reload, and keeps the failure to show. The controller owns one and answers `publishWidget(force)`
// through it.
//
// Everything here runs on the main thread's executor (the GUI thread in the application, a manual
// executor in tests): requests, decisions and every change of the publication state. One
// publication task at most runs at a time; while it reads the store (on the store's executor) the
// main thread is free. The task holds the publisher's state weakly and the store strongly, so a
// publication never keeps the controller alive.

#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "FocusWidgets/WidgetPublication.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Localization/Language.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Runtime/RuntimeSnapshot.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MacHost {

class WidgetPublisher {
public:
    // The controller's fields a publication reads, as they are at the moment of asking.
    struct Inputs {
        // The run keeps its data apart from the user's (for example under TOLVI_DATA_DIRECTORY).
        bool isolated = false;
        // A resource run is active: an isolated run then still publishes.
        bool resourceRun = false;
        // The open store; none until store preparation ended.
        std::shared_ptr<LocalStore::Store> store{};
        // The folder shared with the widget host; none without one.
        std::optional<std::filesystem::path> widgetDirectory{};
        // The newest runtime snapshot.
        Runtime::RuntimeSnapshot snapshot{};
        // The language chosen in the settings; none follows the system.
        std::optional<Localization::Language> language{};
        bool accessibilityGranted = false;
        // The shutdown has begun: the snapshot is neither healthy nor running.
        bool closing = false;
    };

    struct Parameters {
        // The main thread, where requests come in and publications run.
        Platform::Executor main{};
        // The current instant of each request and of the check for stale charts.
        std::shared_ptr<Platform::Clock> clock{};
        // Reads the controller's fields; called on the main thread.
        std::function<Inputs()> inputs{};
        // Asks the widget host to reload every widget, after each successful write.
        std::function<void()> reloadTimelines{};
        // Called on the main thread each time `widgetFailure` is set.
        std::function<void()> changed{};
        // Makes the snapshot from the store's reads: FocusWidgets::StatisticsSnapshot::make unless
        // given (tests put a failure or a changed result in its place).
        std::function<Platform::Awaitable<FocusWidgets::StatisticsSnapshot>(
            FocusWidgets::StatisticsSnapshot::MakeParameters)>
            make{};
    };

    // How far back each snapshot reads activity: eight days.
    static constexpr double lookBack = 691200;

    explicit WidgetPublisher(Parameters parameters);
    ~WidgetPublisher();
    WidgetPublisher(const WidgetPublisher&) = delete;
    WidgetPublisher& operator=(const WidgetPublisher&) = delete;

    // Asks for a publication; returns at once. Does nothing when the run is isolated without a
    // resource run, without a store or without a widget folder. While a publication runs, a forced
    // request is kept as one pending forced publication that starts when it ends; an unforced one
    // is dropped. An unforced request less than 300 seconds after the last attempt does nothing.
    void publishWidget(bool force);

    // Ends once no publication runs, including those that pending forced requests start meanwhile.
    Platform::Awaitable<void> awaitIdle();

    // The description of the last failed publication; none after a write or a check that found
    // nothing to write.
    const std::optional<std::string>& widgetFailure() const;
    const FocusWidgets::WidgetPublication& publication() const;
    // A publication task runs.
    bool isPublishing() const;
    // A forced publication waits for the running one to end.
    bool forcePending() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace MacHost
