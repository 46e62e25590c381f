#pragma once

#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "LocalStore/Store/Store.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Intelligence/ModelErrorLog.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/RuntimeProbe.hpp"
#include "Runtime/Support/ScriptedCapture.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace Runtime::Testing {

// A model that must not be asked: any call fails the test (and the call).
class UnaskedModel final : public Domain::FocusClassifying {
public:
    Platform::Awaitable<Domain::Cognition> cognition(Domain::FocusInput request) override;
    Platform::Awaitable<Domain::Relation> relation(Domain::FocusInput::Context anchor,
                                                   Domain::FocusInput::Context current) override;
};

// A model that never answers: each question waits until the task asking it is cancelled, as a
// model call in flight would, so that a request stays open until the runtime ends it.
class UnansweredModel final : public Domain::FocusClassifying {
public:
    Platform::Awaitable<Domain::Cognition> cognition(Domain::FocusInput request) override;
    Platform::Awaitable<Domain::Relation> relation(Domain::FocusInput::Context anchor,
                                                   Domain::FocusInput::Context current) override;
};

// Everything a runtime runs on, for the runtime's tests: a real store in a fresh private temporary
// folder with the built-in parsers, a real model error log there, one virtual clock and one manual
// executor that the store, the hub and the runtime share, a scripted capture side and a model that
// never answers.
struct RuntimeHarness {
    static constexpr std::uintmax_t modelLogBytes = 1048576;

    LocalStore::Testing::TemporaryDirectory directory;
    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> clock;
    std::shared_ptr<LocalStore::Store> store;
    std::shared_ptr<Intelligence::ModelErrorLog> modelLog;
    std::shared_ptr<ScriptedCapture> capture = std::make_shared<ScriptedCapture>();
    std::shared_ptr<UnansweredModel> model = std::make_shared<UnansweredModel>();
    std::shared_ptr<WorkflowEvents> events;

    explicit RuntimeHarness(Platform::Instant now = Platform::Instant(8.0e8));

    // A runtime over all of the above, with `configuration` and the live schedule on the clock.
    std::shared_ptr<Runtime> makeRuntime(Runtime::Configuration configuration = {});

    // Runs `operation` to its end on the executor and gives its result.
    template <class T>
    T run(Platform::Awaitable<T> operation) {
        return LocalStore::Testing::awaited(executor, std::move(operation));
    }
    void run(Platform::Awaitable<void> operation);
};

}  // namespace Runtime::Testing
