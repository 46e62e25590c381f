#pragma once

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/RuntimeHarness.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {

// A runtime over a store holding recorded material (LocalStore::Testing::FocusFixture: frames of a
// document, attempts anchored on them), a scripted capture side and a model (one that never answers
// unless a scene gives its own), on the store's manual executor and virtual clock, which is also the
// clock of the model error log in "ModelErrors" of the test folder. Nothing runs until the test runs
// an operation.
struct FocusRuntime : LocalStore::Testing::FocusFixture {
    // The runtime's intervals: the defaults unless a scene gives its own.
    Runtime::Configuration configuration{};
    std::shared_ptr<ScriptedCapture> capture = std::make_shared<ScriptedCapture>();
    std::shared_ptr<WorkflowEvents> events = WorkflowEvents::create(executor.executor());
    // The model the runtime asks.
    std::shared_ptr<Domain::FocusClassifying> model = std::make_shared<UnansweredModel>();
    std::shared_ptr<Runtime> runtime = Runtime::create(
        {.configuration = configuration,
         .capture = capture,
         .store = store,
         .model = model,
         .registry = semantic::ParserRegistry::builtins(),
         .modelLog = std::make_shared<Intelligence::ModelErrorLog>(directory / "ModelErrors", RuntimeHarness::modelLogBytes,
                                                                   Intelligence::ModelErrorLog::Options{.clock = clock}),
         .events = events,
         .clock = clock,
         .executor = executor.executor()});
    Runtime& state = RuntimeProbe::state(runtime);

    FocusRuntime() = default;
    explicit FocusRuntime(Runtime::Configuration intervals) : configuration(intervals) {}
    // A runtime asking the model that `makeModel` makes for the fixture's clock.
    using ModelMaker = std::function<std::shared_ptr<Domain::FocusClassifying>(std::shared_ptr<Platform::VirtualClock>)>;
    explicit FocusRuntime(const ModelMaker& makeModel) : model(makeModel(clock)) {}
    FocusRuntime(const FocusRuntime&) = delete;
    FocusRuntime& operator=(const FocusRuntime&) = delete;
    virtual ~FocusRuntime() {
        auto stopping = Platform::spawn(executor.executor(), runtime->stop());
        executor.drain();
        reader.cancel();
        listener.cancel();
        executor.drain();
    }

    // Runs `operation` to its end and gives its error, if any.
    std::exception_ptr outcome(Platform::Awaitable<void> operation) {
        auto task = Platform::spawn(executor.executor(), std::move(operation));
        executor.drain();
        EXPECT_TRUE(task.isDone()) << "the operation still waits";
        std::exception_ptr error;
        auto taking = [](Platform::Task<void> task, std::exception_ptr* error) -> Platform::Awaitable<void> {
            try {
                co_await task.value();
            } catch (...) {
                *error = std::current_exception();
            }
        };
        Platform::spawn(executor.executor(), taking(task, &error));
        executor.drain();
        return error;
    }
    void run(Platform::Awaitable<void> operation) {
        const std::exception_ptr error = outcome(std::move(operation));
        if (error) std::rethrow_exception(error);
    }
    template <class T>
    T run(Platform::Awaitable<T> operation) {
        return LocalStore::Testing::awaited(executor, std::move(operation));
    }

    // The runtime running on the scripted capture, without going through start().
    void running() {
        run(capture->start());
        RuntimeProbe::running(state) = true;
    }

    // The snapshots taken from `updates` so far, in order. The reader takes each as soon as the
    // executor runs, so two publications of one step may leave only the second.
    std::vector<RuntimeSnapshot> published() const { return *snapshots; }

    // The frames of the store, oldest first, with their gaps.
    std::vector<LocalStore::Observation> frames() {
        return LocalStore::Testing::storedFrames(*store);
    }
    std::vector<std::vector<std::string>> gapsOfFrames() {
        std::vector<std::vector<std::string>> result;
        for (const auto& frame : frames()) result.push_back(frame.gaps);
        return result;
    }

    // Subscribes to the workflow events; what arrives lands in `announced`.
    void listen() {
        Platform::Stream<WorkflowEvent> stream = run(events->subscribe());
        listener = Platform::spawn(executor.executor(), listening(std::move(stream), announced));
        executor.drain();
    }
    std::shared_ptr<std::vector<WorkflowEvent>> announced = std::make_shared<std::vector<WorkflowEvent>>();

private:
    static Platform::Awaitable<void> listening(Platform::Stream<WorkflowEvent> stream,
                                               std::shared_ptr<std::vector<WorkflowEvent>> into) {
        for (;;) {
            auto next = stream.next();
            std::optional<WorkflowEvent> event = co_await std::move(next);
            if (!event) co_return;
            into->push_back(*event);
        }
    }
    Platform::Task<void> listener;

    static Platform::Awaitable<void> reading(Platform::Stream<RuntimeSnapshot> updates,
                                             std::shared_ptr<std::vector<RuntimeSnapshot>> into) {
        for (;;) {
            auto next = updates.next();
            std::optional<RuntimeSnapshot> snapshot = co_await std::move(next);
            if (!snapshot) co_return;
            into->push_back(std::move(*snapshot));
        }
    }

    std::shared_ptr<std::vector<RuntimeSnapshot>> snapshots = std::make_shared<std::vector<RuntimeSnapshot>>();
    Platform::Task<void> reader = Platform::spawn(executor.executor(), reading(runtime->updates(), snapshots));
};

}  // namespace Runtime::Testing
