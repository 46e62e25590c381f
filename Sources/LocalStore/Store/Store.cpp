#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Database/DatabasePreparation.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace LocalStore {

std::shared_ptr<Store> Store::open(Parameters parameters) {
    if (!parameters.executor) throw std::invalid_argument("a store needs an executor");
    if (!parameters.clock) throw std::invalid_argument("a store needs a clock");
    const std::shared_ptr<Platform::Clock> clock = parameters.clock;
    PreparedDatabase prepared = DatabasePreparation::open({
        .url = parameters.url,
        .retainRawForDiagnostics = parameters.retainRawForDiagnostics,
        .diagnosticRetention = diagnosticRetention,
        .registry = parameters.registry,
        .now = [clock] { return clock->now(); },
    });
    return std::shared_ptr<Store>(new Store(std::move(parameters), std::move(prepared.db)));
}

Store::Store(Parameters parameters, std::shared_ptr<SQLite> db)
    : executor_(std::move(parameters.executor)),
      clock_(std::move(parameters.clock)),
      signposter_(parameters.applicationIdentifier),
      db_(std::move(db)),
      registry_(std::move(parameters.registry)),
      semanticStorage_(*db_),
      observationTexts_(*db_),
      converter_(registry_),
      factCache_(FactCache::Parameters{.itemLimit = 4096, .byteLimit = 2097152, .decoder = {}}),
      intervalStorage_(IntervalStorage::Parameters{.db = db_.get(), .now = [clock = clock_] { return clock->now(); }}),
      evidence_(*db_),
      proofs_(FocusProofs::Parameters{.db = db_.get(), .evidence = &evidence_, .intervalStorage = &intervalStorage_}),
      previewCache_(registry_),
      captureCache_(CaptureCache::Parameters{.itemLimit = 2, .byteLimit = 2097152}),
      analysisID_(Platform::Uuid::v4()),
      databaseURL_(std::move(parameters.url)),
      retainRawForDiagnostics_(parameters.retainRawForDiagnostics) {
    auto [stream, continuation] =
        Platform::makeStream<std::int64_t>(Platform::StreamBuffering::keepingNewest(1));
    activityChanges_ = std::move(stream);
    activityContinuation_ = std::move(continuation);
}

// The connection closes with the last of its users; no statement runs on the way out.
Store::~Store() = default;

void Store::committed(std::int64_t changesBefore) {
    // The transaction is over before anyone hears of it: a notification that throws must not leave
    // the store believing one is open, or the next writes would run without BEGIN.
    writing_ = false;
    const std::optional<std::int64_t> publication = std::exchange(activityPublication_, std::nullopt);
    if (db_->changes() != changesBefore) {
        ++analysisRevision_;
        const Version version{.store = analysisID_, .revision = analysisRevision_};
        // A subscriber whose stream has ended is no error.
        for (const auto& [id, subscriber] : analysisSubscribers_) subscriber.yield(version);
    }
    if (publication) activityContinuation_.yield(*publication);
}

void Store::abandoned() noexcept {
    proofs_.rollback();
    discardCaches();
    writing_ = false;
    activityPublication_.reset();
}

void Store::discardCaches() noexcept {
    observationTexts_.forget();
    factCache_.removeAll();
    captureCache_.removeAll();
    previewCache_.clear();
    assessmentCache_.removeAll();
}

void Store::verifyWritable() {
    std::lock_guard lock(mutex_);
    inTransaction(*db_, TransactionMode::immediate, [&] {
        db_->rows("UPDATE consumer_cursors SET sequence=sequence WHERE name='activity'");
        // Without the cursor row the update changes nothing, and a commit without changes writes
        // nothing: writing the schema version back gives the commit a page to append to the log,
        // so a volume that takes no more bytes fails here.
        const auto rows = db_->rows("PRAGMA user_version");
        const std::int64_t version = rows.empty() ? 0 : rows.front().integer("user_version");
        db_->rows("PRAGMA user_version=" + std::to_string(version));
    });
}

Store::Version Store::currentVersion() const {
    return Version{.store = analysisID_, .revision = analysisRevision_};
}

Domain::FocusAnalysis::Updates Store::subscribe() {
    auto [stream, continuation] = Platform::makeStream<Version>(Platform::StreamBuffering::keepingNewest(1));
    const Platform::Uuid id = Platform::Uuid::v4();
    analysisSubscribers_.insert_or_assign(id, continuation);
    // Runs on whatever thread ends the stream, maybe while this store sends to it: it only posts
    // the removal to the store's executor, and only while the store exists.
    continuation.onTermination([weak = weak_from_this(), id] {
        std::shared_ptr<Store> store = weak.lock();
        if (!store) return;
        const Platform::Executor executor = store->executor_;
        store.reset();
        auto removal = removeAnalysisSubscriberLater(weak, id);
        Platform::spawn(executor, std::move(removal));
    });
    return Domain::FocusAnalysis::Updates{.version = currentVersion(), .changes = std::move(stream)};
}

Platform::Awaitable<void> Store::removeAnalysisSubscriberLater(std::weak_ptr<Store> store, Platform::Uuid id) {
    if (auto strong = store.lock()) strong->removeAnalysisSubscriber(id);
    co_return;
}

void Store::removeAnalysisSubscriber(const Platform::Uuid& id) {
    std::lock_guard lock(mutex_);
    analysisSubscribers_.erase(id);
}

Platform::Awaitable<Domain::FocusAnalysis::Version> Store::analysisVersion() {
    return onExecutor(shared_from_this(), [](Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.currentVersion();
    });
}

Platform::Awaitable<Domain::FocusAnalysis::Updates> Store::analysisUpdates() {
    return onExecutor(shared_from_this(), [](Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.subscribe();
    });
}

}  // namespace LocalStore
