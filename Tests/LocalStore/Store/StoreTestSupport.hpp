#pragma once

#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace LocalStore::Testing {

// Reaches into a store the way its own operations do.
class StoreProbe {
public:
    // Runs `body` as a store operation that writes: under the store's lock, in its write
    // transaction.
    template <class Body>
    static auto write(Store& store, Body&& body) {
        std::lock_guard lock(store.mutex_);
        return store.analysisTransaction(std::forward<Body>(body));
    }

    // A write called from inside another one (only from a body given to `write`).
    template <class Body>
    static auto nested(Store& store, Body&& body) {
        return store.analysisTransaction(std::forward<Body>(body));
    }

    // Runs `operation(store)` as a reading interface does: on the store's executor, giving its result
    // or its failure to the caller on the caller's executor.
    template <class Operation>
    static auto read(const std::shared_ptr<Store>& store, Operation operation) {
        return Store::onExecutor(store, std::move(operation));
    }

    // What the activity projection does when a step changed activity (only inside `write`).
    static void publish(Store& store, std::int64_t sequence) { store.activityPublication_ = sequence; }

    // The connection and the text cache, for use inside `write` or while no operation runs.
    static SQLite& db(Store& store) { return *store.db_; }
    static ObservationTexts& observationTexts(Store& store) { return store.observationTexts_; }
    static FactCache& factCache(Store& store) { return store.factCache_; }
    static CaptureCache& captureCache(Store& store) { return store.captureCache_; }

    // What the parse results do once a frame's parse is stored (only inside `write`).
    static void finishRaw(Store& store, std::int64_t frameID, double capturedAt) {
        store.finishRaw(frameID, capturedAt);
    }

    // A batch stored as a frame without the projection (only inside `write`).
    static Capture::CaptureReceipt persist(Store& store, const Capture::CaptureBatch& batch, bool storingRaw) {
        return store.persistLocked(batch, storingRaw);
    }
    // The parse results without the projection that follows them (only inside `write`).
    static void commitParse(Store& store, std::int64_t frameID, const Store::CaptureParse::Parsed& parse) {
        store.commitParse(frameID, parse.context, parse.tree, parse.result, parse.manifest);
    }
    static void failParse(Store& store, std::int64_t frameID, const std::string& reason) {
        store.failParse(frameID, reason);
    }
    // The projection's steps and writes (only inside `write`).
    static bool updateActivity(Store& store, const ObservationPage& page) { return store.updateActivity(page); }
    static void writeTask(Store& store, const Domain::Activity::Task& task, bool preservingTitle,
                          const std::function<bool(std::int64_t)>& covering) {
        store.writeTask(task, preservingTitle, covering);
    }
    static bool projectSighting(Store& store, const Observation& observation, const Domain::Activity::Fact& fact) {
        return store.projectSighting(observation, fact);
    }
    static bool projectPlayback(Store& store, const Observation& observation) {
        return store.projectPlayback(observation);
    }
    static EvidenceQueries& evidence(Store& store) { return store.evidence_; }
    // Writes an attempt's row as the store's own writers do, skipping the rules of a save.
    static void writeAssessment(Store& store, const Domain::Assessment& assessment) {
        write(store, [&] { store.writeAssessment(assessment); });
    }
    static std::int64_t cachedAssessments(Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.assessmentCache_.count();
    }
    static FocusProofs& proofs(Store& store) { return store.proofs_; }
    static ActivityPreview& preview(Store& store) { return store.previewCache_; }

    static bool writing(Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.writing_;
    }
    static std::optional<std::int64_t> publication(Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.activityPublication_;
    }
    static std::size_t subscribers(Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.analysisSubscribers_.size();
    }
};

// Everything a store needs, in a temporary directory, with a manual executor and a virtual clock.
struct StoreFixture {
    TemporaryDirectory directory;
    Platform::ManualExecutor executor;
    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = Platform::Instant(7.0e8)});

    // The parsers and the raw-batch retention the stores opened here get.
    semantic::ParserRegistry registry{};
    bool retainRawForDiagnostics = false;

    std::filesystem::path path() const { return directory / "activity.sqlite"; }

    std::shared_ptr<Store> open(std::optional<std::string> applicationIdentifier = std::nullopt) {
        return Store::open({.url = path(),
                            .retainRawForDiagnostics = retainRawForDiagnostics,
                            .registry = registry,
                            .executor = executor.executor(),
                            .clock = clock,
                            .applicationIdentifier = std::move(applicationIdentifier)});
    }
};

template <class T>
Platform::Awaitable<void> storeInto(Platform::Awaitable<T> operation, std::shared_ptr<std::optional<T>> result) {
    result->emplace(co_await std::move(operation));
}

// Runs `operation` to its end on `executor` and gives its result.
template <class T>
T awaited(Platform::ManualExecutor& executor, Platform::Awaitable<T> operation) {
    auto result = std::make_shared<std::optional<T>>();
    auto storing = storeInto(std::move(operation), result);
    Platform::spawn(executor.executor(), std::move(storing));
    executor.drain();
    if (!*result) throw std::runtime_error("the operation did not finish");
    return std::move(**result);
}

// What a consumer of a stream took, as it took it.
template <class T>
struct Received {
    std::mutex mutex;
    std::vector<T> values;

    std::vector<T> taken() {
        std::lock_guard lock(mutex);
        return values;
    }
};

template <class T>
Platform::Awaitable<void> consume(Platform::Stream<T> stream, std::shared_ptr<Received<T>> received) {
    for (;;) {
        std::optional<T> value = co_await stream.next();
        if (!value) co_return;
        std::lock_guard lock(received->mutex);
        received->values.push_back(std::move(*value));
    }
}

// A consumer of a stream on `executor`, which takes elements as the executor runs. It is cancelled
// when it goes, so that it does not wait for ever on a stream that never ends.
template <class T>
class Consumer {
public:
    Consumer(Platform::ManualExecutor& executor, Platform::Stream<T> stream) : executor_(executor) {
        auto consuming = consume(std::move(stream), received_);
        task_ = Platform::spawn(executor.executor(), std::move(consuming));
        executor.drain();
    }
    ~Consumer() {
        task_.cancel();
        executor_.drain();
    }
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    std::vector<T> taken() { return received_->taken(); }

private:
    Platform::ManualExecutor& executor_;
    std::shared_ptr<Received<T>> received_ = std::make_shared<Received<T>>();
    Platform::Task<void> task_;
};

// Every frame of `store`, oldest first (frame ids count up from 1 without holes).
inline std::vector<Observation> storedFrames(Store& store) {
    std::vector<Observation> result;
    for (std::int64_t id = 1;; ++id) {
        std::optional<Observation> found = store.observation(id);
        if (!found) break;
        result.push_back(std::move(*found));
    }
    return result;
}

}  // namespace LocalStore::Testing
