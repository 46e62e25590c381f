#pragma once

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"
#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Activity/FactCache.hpp"
#include "LocalStore/Activity/IntervalStorage.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Store/PerformanceSignposts.hpp"
#include "LocalStore/Support/ObservationTexts.hpp"
#include "LocalStore/Support/SemanticStorage.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace LocalStore {

namespace Testing {
class StoreProbe;
}

// The one owner of the database `activity.sqlite` inside the application: the read-write
// connection, what is built on it, the caches in front of it, and the bookkeeping that turns
// committed writes into notifications.
//
// Operations are synchronous and run one at a time under one private lock, so a write transaction
// never lets another operation in between BEGIN and COMMIT; they may be called from any thread but
// the interface's. Every write runs in the store's write transaction; a write called from inside
// another joins the open transaction, and a failure anywhere rolls the whole of it back and empties
// the caches. The reading interfaces are awaitables instead: they run their operation on the store's
// executor and resume the caller on its own executor, so no caller waits on SQLite.
//
// After a commit that made counted changes, the analysis revision rises by one and every analysis
// subscriber gets the new version; independently, a change-feed sequence that the activity
// projection published during the transaction is yielded on `activityChanges`.
class Store : public std::enable_shared_from_this<Store> {
public:
    struct Parameters {
        // The database file; created with its folders when missing.
        std::filesystem::path url;
        // Keep raw capture batches of parsed frames for diagnostics.
        bool retainRawForDiagnostics = false;
        // The parsers, for activity questions.
        semantic::ParserRegistry registry{};
        // Where the reading interfaces run their operations: one thread (a manual executor in
        // tests). It must outlive the store.
        Platform::Executor executor{};
        // Now and uptime.
        std::shared_ptr<Platform::Clock> clock{};
        // The running application's identifier; performance signposts are on only under the
        // production one.
        std::optional<std::string> applicationIdentifier{};
    };

    // The schema version the store prepares and requires.
    static constexpr std::int64_t schemaVersion = 111;

    // Opens the database (preparing it: creating, checking or upgrading the file), so call it off
    // the interface's thread. Fails with the preparation's error, and with std::invalid_argument
    // without an executor or a clock.
    static std::shared_ptr<Store> open(Parameters parameters);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The change-feed sequences reached by the activity projection, newest only: a consumer that
    // falls behind sees the latest sequence, never a backlog. For exactly one consumer; never
    // finished while the store exists.
    Platform::Stream<std::int64_t> activityChanges() const { return activityChanges_; }

    // Proves that the database accepts a write right now: takes the write lock, updates the
    // projection's cursor row (present or not) and writes the schema version back, so that the
    // commit has to reach the write-ahead log. Fails with the StoreError of the step that failed;
    // leaves the analysis revision and the streams alone.
    void verifyWritable();

    // The identity of the stored analysis data: this store instance and its count of commits with
    // counted changes. Does not fail.
    Platform::Awaitable<Domain::FocusAnalysis::Version> analysisVersion();

    // The current version and a new stream of later versions, which keeps only the newest one not
    // yet taken. A stream that ends (its consumer dropped or cancelled) is forgotten on the store's
    // next turn. Does not fail.
    Platform::Awaitable<Domain::FocusAnalysis::Updates> analysisUpdates();

private:
    friend class Testing::StoreProbe;
    using Version = Domain::FocusAnalysis::Version;

    Store(Parameters parameters, std::shared_ptr<SQLite> db);

    // Runs `operation(store)` on the store's executor and gives its result to the caller on the
    // caller's own executor.
    template <class Operation>
    static auto onExecutor(std::shared_ptr<Store> store, Operation operation)
        -> Platform::Awaitable<std::invoke_result_t<Operation&, Store&>>;

    // Runs `body` inside one write transaction and returns its result. Inside an open transaction
    // it only runs the body: the outermost call decides. The caller holds `mutex_`.
    template <class Body>
    auto analysisTransaction(Body&& body) -> std::invoke_result_t<Body&>;

    // After COMMIT: the revision and the subscribers, then the activity publication.
    void committed(std::int64_t changesBefore);
    // After a failure inside the transaction (`begun`: BEGIN succeeded).
    void abandoned(bool begun) noexcept;
    // Empties every cache that may hold what a failed transaction read or wrote.
    void discardCaches() noexcept;

    Version currentVersion() const;
    Domain::FocusAnalysis::Updates subscribe();
    void removeAnalysisSubscriber(const Platform::Uuid& id);
    // Removes the subscriber on the store's executor, if the store still exists then.
    static Platform::Awaitable<void> removeAnalysisSubscriberLater(std::weak_ptr<Store> store, Platform::Uuid id);

    Platform::Executor executor_;
    std::shared_ptr<Platform::Clock> clock_;
    Performance::Signposter signposter_;

    // Everything below is guarded by it, apart from the two ends of the activity stream.
    mutable std::mutex mutex_;

    Platform::Stream<std::int64_t> activityChanges_;
    Platform::Continuation<std::int64_t> activityContinuation_;
    std::shared_ptr<SQLite> db_;
    semantic::ParserRegistry registry_;
    SemanticStorage semanticStorage_;
    ObservationTexts observationTexts_;
    ActivityConverter converter_;
    // Decoded facts of the frames the activity projection re-reads; emptied by a rollback.
    FactCache factCache_;
    IntervalStorage intervalStorage_;
    Platform::Uuid analysisID_;
    std::int64_t analysisRevision_ = 0;
    bool writing_ = false;
    // Set by the activity projection; yielded after the running transaction commits.
    std::optional<std::int64_t> activityPublication_;
    std::unordered_map<Platform::Uuid, Platform::Continuation<Version>> analysisSubscribers_;
    std::filesystem::path databaseURL_;
    bool retainRawForDiagnostics_ = false;
};

namespace detail {

template <class T, class Operation>
Platform::Awaitable<void> runStoreOperation(std::shared_ptr<Store> store, Operation operation,
                                            std::shared_ptr<std::optional<T>> result) {
    result->emplace(operation(*store));
    co_return;
}

}  // namespace detail

template <class Operation>
auto Store::onExecutor(std::shared_ptr<Store> store, Operation operation)
    -> Platform::Awaitable<std::invoke_result_t<Operation&, Store&>> {
    using Result = std::invoke_result_t<Operation&, Store&>;
    static_assert(!std::is_void_v<Result> && !std::is_reference_v<Result>, "store reads return values");
    // The result travels beside the task, so that no copy of it outlives the caller's.
    auto result = std::make_shared<std::optional<Result>>();
    const Platform::Executor executor = store->executor_;
    auto running = detail::runStoreOperation<Result>(std::move(store), std::move(operation), result);
    auto task = Platform::spawn(executor, std::move(running));
    auto ending = task.value();
    co_await std::move(ending);
    co_return std::move(**result);
}

template <class Body>
auto Store::analysisTransaction(Body&& body) -> std::invoke_result_t<Body&> {
    using Result = std::invoke_result_t<Body&>;
    if (writing_) return body();

    writing_ = true;
    const std::int64_t changesBefore = db_->changes();
    bool begun = false;
    if constexpr (std::is_void_v<Result>) {
        try {
            db_->rows("BEGIN IMMEDIATE");
            begun = true;
            body();
            db_->rows("COMMIT");
        } catch (...) {
            abandoned(begun);
            throw;
        }
        committed(changesBefore);
    } else {
        std::optional<Result> result;
        try {
            db_->rows("BEGIN IMMEDIATE");
            begun = true;
            result.emplace(body());
            db_->rows("COMMIT");
        } catch (...) {
            abandoned(begun);
            throw;
        }
        committed(changesBefore);
        return std::move(*result);
    }
}

}  // namespace LocalStore
