// The capture-baseline run: the real recording pipeline (recorder, collector, parsers, store and
// runtime, with a model that never asks a model) over the output root for a fixed time, then the
// store's observation change feed written out as JSON lines.

#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "Capture/Collector/Collector.hpp"
#include "Platform/Foundation/Json.hpp"
#include "LocalStore/Store/Store.hpp"
#include "MacHost/Composition/ObservationOnlyModel.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/WorkflowEvents.hpp"
#include "semantic/Registry/BuiltinParserRegistry.hpp"

#include <utility>

namespace MacHost {

using namespace CaptureBaselineRules;

Platform::Awaitable<CaptureBaselineDelegate::ObservationExport> CaptureBaselineDelegate::exportObservations(
    std::shared_ptr<LocalStore::Store> store) {
    ObservationExport result;
    std::optional<LocalStore::ObservationCursor> cursor;
    for (;;) {
        auto reading = store->readObservations(cursor, exportPageSize);
        const LocalStore::ObservationPage page = co_await std::move(reading);
        if (page.observations.empty()) break;
        for (const auto& observation : page.observations) result.lines += jsonLine(observation.toJson());
        result.count += static_cast<std::int64_t>(page.observations.size());
        cursor = page.cursor;
    }
    co_return result;
}

Platform::Awaitable<void> CaptureBaselineDelegate::runPipeline(std::filesystem::path root, double seconds,
                                                               std::optional<std::string> window) {
    semantic::ParserRegistry registry = semantic::builtinParserRegistry();
    auto opening = openStore(root / "activity.sqlite", registry);
    std::shared_ptr<LocalStore::Store> store = co_await std::move(opening);

    ruvuzavoreduvoz::UiCaptureConfig config;
    if (window) config.includedWindows = {*window};
    Capture::Collector::Parameters collectorParameters{
        .recorder = makeRecorder(std::move(config)),
        .capacity = collectorCapacity,
        .clock = p_.clock,
        .local = p_.local,
        .executor = loopExecutor(),
    };
    Capture::Collector::attachLoginSession(collectorParameters, p_.session);
    auto collector = Capture::Collector::make(std::move(collectorParameters));

    auto runtime = Runtime::Runtime::create({
        .configuration = Runtime::Configuration{},  // the application's intervals
        .capture = collector,
        .store = store,
        .model = std::make_shared<ObservationOnlyModel>(),
        .registry = registry,
        .modelLog = modelLog(),
        .events = Runtime::WorkflowEvents::create(loopExecutor()),
        .clock = p_.clock,
        .schedule = std::nullopt,
        .executor = loopExecutor(),
        .local = p_.local,
    });
    auto starting = runtime->start();
    co_await std::move(starting);
    auto running = p_.clock->sleep(seconds);
    co_await std::move(running);
    auto stopping = runtime->stop();
    co_await std::move(stopping);

    auto exporting = exportObservations(store);
    const ObservationExport exported = co_await std::move(exporting);
    writeFile(root / "observations.jsonl", exported.lines);
    print("capture-baseline: persisted " + std::to_string(exported.count) + " observation revisions");
}

}  // namespace MacHost
