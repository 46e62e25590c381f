#include "Runtime/Support/RuntimeHarness.hpp"

#include "Platform/Concurrency/Suspension.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace Runtime::Testing {

Platform::Awaitable<Domain::Cognition> UnaskedModel::cognition(Domain::FocusInput) {
    ADD_FAILURE() << "the model was asked about cognition";
    throw std::logic_error("the model must not be asked");
    co_return Domain::Cognition{};
}

Platform::Awaitable<Domain::Relation> UnaskedModel::relation(Domain::FocusInput::Context, Domain::FocusInput::Context) {
    ADD_FAILURE() << "the model was asked about a relation";
    throw std::logic_error("the model must not be asked");
    co_return Domain::Relation{};
}

namespace {

template <class T>
Platform::Awaitable<T> unanswered() {
    // Nothing ever resumes the wait but the asking task's cancellation; the frame keeps the
    // resumer, which the cancellation reaches only while it lives.
    auto held = std::make_shared<std::shared_ptr<Platform::Resumer<T>>>();
    auto never = [held](std::shared_ptr<Platform::Resumer<T>> resumer) { *held = std::move(resumer); };
    auto waiting = Platform::suspend<T>(std::move(never));
    co_return co_await std::move(waiting);
}

}  // namespace

Platform::Awaitable<Domain::Cognition> UnansweredModel::cognition(Domain::FocusInput) {
    return unanswered<Domain::Cognition>();
}

Platform::Awaitable<Domain::Relation> UnansweredModel::relation(Domain::FocusInput::Context, Domain::FocusInput::Context) {
    return unanswered<Domain::Relation>();
}

RuntimeHarness::RuntimeHarness(Platform::Instant now) {
    ::chmod(directory.path().c_str(), 0700);
    clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = now, .uptime = 1000, .continuous = 1000, .executor = &executor});
    store = LocalStore::Store::open({.url = directory / "activity.sqlite",
                                     .registry = semantic::ParserRegistry::builtins(),
                                     .executor = executor.executor(),
                                     .clock = clock});
    modelLog = std::make_shared<Intelligence::ModelErrorLog>(directory / "ModelErrors", modelLogBytes);
    events = WorkflowEvents::create(executor.executor());
}

std::shared_ptr<Runtime> RuntimeHarness::makeRuntime(Runtime::Configuration configuration) {
    return Runtime::create({.configuration = configuration,
                            .capture = capture,
                            .store = store,
                            .model = model,
                            .registry = semantic::ParserRegistry::builtins(),
                            .modelLog = modelLog,
                            .events = events,
                            .clock = clock,
                            .schedule = std::nullopt,
                            .executor = executor.executor()});
}

namespace {

Platform::Awaitable<bool> finishing(Platform::Awaitable<void> operation) {
    co_await std::move(operation);
    co_return true;
}

}  // namespace

void RuntimeHarness::run(Platform::Awaitable<void> operation) {
    auto wrapped = finishing(std::move(operation));
    run<bool>(std::move(wrapped));
}

}  // namespace Runtime::Testing
