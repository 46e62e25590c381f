#pragma once

#include "Capture/Records/CaptureBatch.hpp"
#include "Capture/Records/CaptureReceipt.hpp"
#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"
#include "Domain/Activity.hpp"
#include "Domain/Focus/Assessment.hpp"
#include "Domain/Focus/DeepWork.hpp"
#include "Domain/Focus/Evaluation.hpp"
#include "Domain/Focus/FocusReading.hpp"
#include "Domain/Focus/FocusState.hpp"
#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Activity/FactCache.hpp"
#include "LocalStore/Activity/IntervalStorage.hpp"
#include "LocalStore/Activity/ActivityListing.hpp"
#include "LocalStore/Activity/ActivityPreview.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Database/Transaction.hpp"
#include "LocalStore/Focus/AssessmentError.hpp"
#include "LocalStore/Focus/FocusAnalysisQueries.hpp"
#include "LocalStore/Focus/FocusProofs.hpp"
#include "LocalStore/Frames/CaptureCache.hpp"
#include "LocalStore/Frames/EvidenceQueries.hpp"
#include "LocalStore/Frames/ObservationReading.hpp"
#include "LocalStore/Frames/SemanticReading.hpp"
#include "LocalStore/Store/PerformanceSignposts.hpp"
#include "LocalStore/Support/Memo.hpp"
#include "LocalStore/Support/ObservationTexts.hpp"
#include "LocalStore/Support/SemanticStorage.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Platform/Log/Log.hpp"
#include "semantic/Parsing/ParserManifest.hpp"
#include "semantic/Records/ParseContext.hpp"
#include "semantic/Registry/ParserChainResult.hpp"
#include "semantic/Registry/ParserRegistry.hpp"
#include "semantic/Tree/SemanticTree.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <utility>
#include <variant>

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
class Store : public std::enable_shared_from_this<Store>, public ObservationReading, public SemanticReading,
              public Domain::ActivityReading, public Domain::FocusReading,
              public Domain::FocusAnalysisReading {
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
    // How long after its capture a parsed frame's raw batch is kept for diagnostics, in seconds.
    static constexpr double diagnosticRetention = 21600;

    // The parse handed in with a batch: the parser chain's result over the frame's tree, or the
    // reason the parse failed.
    struct CaptureParse {
        struct Parsed {
            semantic::ParseContext context{};
            semantic::SemanticTree tree{};
            semantic::ParserChainResult result{};
            std::optional<semantic::ParserManifest> manifest{};
        };
        struct Failed {
            std::string reason{};
        };
        std::variant<Parsed, Failed> value;
    };

    // A frame still waiting for its parse, with its batch as it was stored.
    struct Pending {
        std::int64_t frameID = 0;
        Capture::CaptureBatch batch{};
    };

    // The most frames one call of `pending` lists.
    static constexpr std::int64_t pendingLimit = 100;
    // The start of the reason a frame whose raw batch cannot be read back is rejected with.
    static constexpr std::string_view unreadableBatchReason = "Unreadable raw capture batch: ";

    struct Recorded {
        Capture::CaptureReceipt receipt;
        // Whether bringing the activity projection up to date changed anything.
        bool activityChanged = false;
    };

    // Opens the database (preparing it: creating, checking or upgrading the file), so call it off
    // the interface's thread. Fails with the preparation's error, and with std::invalid_argument
    // without an executor or a clock.
    static std::shared_ptr<Store> open(Parameters parameters);

    ~Store() override;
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

    // Records one delivered batch as a frame, in one write transaction, with the parse that came with
    // it, and brings the activity projection up to date. Recording is idempotent per batch id: a
    // batch recorded before gives the same frame id and writes nothing, and its parse is stored only
    // while the frame is still pending. The raw batch is kept when no parse came (so that the frame
    // can be parsed later), else only for diagnostics. Any failure stores nothing of the batch.
    Recorded record(const Capture::CaptureBatch& batch, const std::optional<CaptureParse>& parse);

    // Stores one batch as a frame (see `record`) in a write transaction of its own, or in the open
    // one:
    //   - the interface events the snapshot's window holds (all of them without a snapshot), less
    //     events already recorded: an event whose id is in the interactions of a frame captured
    //     since the event (at most an hour before this capture) or earlier in this batch;
    //   - the application, window and address of the snapshot, else of the scene every kept event
    //     shares; the snapshot's on-screen text areas and static texts, cut to 4000 characters;
    //   - the media mark of a page player, after checking the playback timing; the source window;
    //   - with a snapshot, the raw batch as JSON or DEFLATE when `storingRaw` (encoded in any case,
    //     so a batch with a non-finite number is CaptureEncodingError and stores nothing);
    //   - the change row of revision 0.
    // Playback that does not hold is StoreError 1: "Estimate has no playback coverage" (an estimate
    // without a start), "Invalid playback coverage", "Playback has no video source". A failure
    // stores nothing of the batch.
    Capture::CaptureReceipt persist(const Capture::CaptureBatch& batch, bool storingRaw);

    // Up to `limit` (clamped to 1...100) pending frames with their batches, oldest capture first, then
    // by id; a frame whose raw batch is gone is never listed. A batch still cached exactly as stored
    // is used as it is, any other is decoded from its stored payload. The capture cache keeps only
    // the listed frames. A frame whose raw batch cannot be read back (unknown encoding, damaged
    // DEFLATE stream, JSON that is no batch) would otherwise block the queue for good: it is rejected
    // with the reason "Unreadable raw capture batch: " and the error's text, logged with its frame
    // id, and the listing goes on behind it. Its raw batch stays as stored: a read fault destroys
    // nothing captured.
    std::vector<Pending> pending(std::int64_t limit);

    // Stores the parser chain's result for a pending frame and brings the activity projection up to
    // date, in one write transaction; answers whether activity changed. A frame that is missing or no
    // longer pending is left as it is (the projection still runs).
    bool resolve(std::int64_t frameID, const semantic::ParseContext& context, const semantic::SemanticTree& tree,
                 const semantic::ParserChainResult& result, const std::optional<semantic::ParserManifest>& manifest);

    // Marks a pending frame failed with `reason` and brings the activity projection up to date, in
    // one write transaction; answers whether activity changed. A frame that is missing or no longer
    // pending is left as it is.
    bool reject(std::int64_t frameID, const std::string& reason);

    // Brings the activity projection up to date with everything the change feed holds beyond its
    // cursor, in one write transaction; answers whether activity changed. For the start of the
    // application.
    bool recoverActivity();

    // How far the activity projection has consumed the change feed; none before its first step.
    std::optional<ObservationCursor> activityCursor();

    // The task of the frame's activity fact; none without a fact or for a fact without a task. A
    // stored fact that does not decode throws the decoder's error.
    std::optional<Domain::Activity::Task> activityTask(std::int64_t frameID);

    // The full listing of `range` as of `at`, read on the store's connection in its own read
    // transaction.
    ActivityListing activityListing(const Domain::TimeRange& range, Platform::Instant at);
    // The activity and playback spans of `query` in start and id order, cut to its range and to
    // before `at`; at most 10000 rows are read.
    std::vector<Domain::Activity::Span> readSpans(const Domain::IntervalQuery& query, Platform::Instant at);
    // The stored tasks of `query`, presented, ascending by id: every task is decoded and filtered
    // in memory (titles compared case-insensitively under the user's locale); at most 1000.
    std::vector<Domain::Activity::Task> readTasks(const Domain::TaskQuery& query);
    // The stored intervals of `query` (paged by its limit and offset), cut at now.
    std::vector<Domain::Activity::Interval> readIntervals(const Domain::IntervalQuery& query);
    // The stored tasks among `ids`, presented, ascending by id.
    std::vector<Domain::Activity::Task> tasks(const std::set<std::string>& ids);
    // The stored tasks the intervals refer to, each once.
    std::vector<Domain::Activity::Task> tasks(const std::vector<Domain::Activity::Interval>& intervals);
    // One activity or playback interval by id, cut at now.
    std::optional<Domain::Activity::Interval> interval(const std::string& id);
    // The frames behind an interval: the 8 highest distinct evidence frame ids, ascending; frames
    // no longer stored are left out.
    std::vector<Observation> activityEvidence(const Domain::Activity::Interval& interval);
    struct ActivityRecord {
        Domain::Activity::Interval interval;
        std::optional<Domain::Activity::Task> task;
    };
    // An interval with its task (none when the task row is missing).
    std::optional<ActivityRecord> activityRecord(const std::string& id);

    // Domain::ActivityReading, on the store's executor.
    Platform::Awaitable<std::vector<Domain::Activity::Task>> tasks(Domain::TaskQuery query) override;
    Platform::Awaitable<std::vector<Domain::Activity::Interval>> intervals(Domain::IntervalQuery query) override;
    Platform::Awaitable<std::vector<Domain::Activity::Span>> spans(Domain::IntervalQuery query,
                                                                   Platform::Instant at) override;
    // The listing of a recent range from the preview, which re-reads only what the projection
    // marked as written since the previous call; a failure clears the preview.
    ActivityListing activityPreview(const Domain::TimeRange& range, Platform::Instant at);
    // The store's one listing reader, created on first use beside the store's lock; a failed
    // creation is tried again on the next call.
    std::shared_ptr<ActivityListReader> activityReader();

    // The frame as stored now (sequence 0); none without a row.
    std::optional<Observation> observation(std::int64_t frameID);

    // The recent material for the model (see FocusProofs::contexts), read in one read transaction.
    std::vector<Domain::FocusInput::Context> focusContexts(Platform::Instant since, Platform::Instant through,
                                                           std::optional<Platform::Instant> backlog);
    // Whether every context still describes its frame: the frame exists, at the context's revision,
    // with the same material.
    bool current(const std::vector<Domain::FocusInput::Context>& contexts);

    // The attempts overlapping `range`: started before its end, and open or closed after its start;
    // ascending by start, then id.
    std::vector<Domain::Assessment> assessments(const Domain::TimeRange& range);
    // One attempt by id.
    std::optional<Domain::Assessment> assessment(const std::string& id);
    // Stores a new state of an attempt. Refuses with AssessmentError::invalidEvidence, writing
    // nothing, unless the cognition and every check are valid and confident (0.75 to 1), every
    // check has a task and no gap, an unrelated closure names its departure with a valid
    // confidence, and every checked context still describes its frame. An attempt equal to the
    // stored one opens no transaction. A rewrite drops the attempt's settled result.
    void saveAssessment(const Domain::Assessment& assessment);
    // Closes every open attempt at `at` (or its start, when later) with closure `gap`; for the start
    // of the application.
    void closeAssessments(Platform::Instant at);
    // The proof of an attempt through `through`.
    Domain::Evaluation evaluation(const Domain::Assessment& assessment, Platform::Instant through);
    // Confirms a stored attempt as deep work once its evaluation through `at` can qualify, recording
    // `confirmedAt` (or `at`) as its qualification. None for an unknown attempt, one already
    // qualified, or one that cannot qualify; nothing is written then.
    std::optional<Domain::DeepWork> qualify(const std::string& id, Platform::Instant at,
                                            std::optional<Platform::Instant> confirmedAt);
    // The evaluations of the attempts overlapping `range`, through its end.
    std::vector<Domain::Evaluation> readEvaluations(const Domain::TimeRange& range);

    // The inputs of the day analysis of `day` as stored now, read in one read transaction: the
    // spans up to `at` (clamped into the day), the tasks they belong to, the full proofs of the
    // day's attempts and how the closed ones ended. Fails with Domain::AnalysisNotReady while the
    // activity projection lags behind the change feed.
    Domain::FocusAnalysis::Source readAnalysisSource(const Domain::TimeRange& day, Platform::Instant at);
    Platform::Awaitable<Domain::FocusAnalysis::Source> analysisSource(Domain::TimeRange day,
                                                                      Platform::Instant at) override;
    // The evaluation through `at` of the attempt `activeID` when it started before `at` and is open or
    // closed within the last 8 days, else of the latest such attempt; none without one.
    std::optional<Domain::Evaluation> currentEvaluation(const std::optional<std::string>& activeID,
                                                        Platform::Instant at);
    // The menu-bar state at `at`: healthy while the current attempt is open and fully proved.
    Domain::FocusState focusState(Platform::Instant at);

    // The deep work of the attempts overlapping `range`, proved through its end and cut to it;
    // ordered by start.
    std::vector<Domain::DeepWork> readDeepWork(const Domain::TimeRange& range);

    // Domain::FocusReading, on the store's executor.
    Platform::Awaitable<std::vector<Domain::DeepWork>> deepWork(Domain::TimeRange range) override;
    Platform::Awaitable<std::vector<Domain::Evaluation>> evaluations(Domain::TimeRange range) override;

    // The change feed, on the store's executor.
    Platform::Awaitable<ObservationPage> readObservations(std::optional<ObservationCursor> after,
                                                          std::int64_t limit) override;

    // The semantic context of a handled frame, on the store's executor.
    Platform::Awaitable<std::optional<SemanticFrameContext>> getFrameSemanticContext(std::int64_t frameID) override;

    // Deletes the raw batches whose diagnostic deadline is at or before `at`, with their deadlines.
    // One statement outside any transaction; a failure leaves every row for the next call.
    void cleanExpiredRaw(Platform::Instant at);

    // Applies retention as of `at`: up to max(`batches`, 1) steps of at most `frames` frames, each in
    // a write transaction of its own, stopping after the first step that deletes nothing. Answers
    // the number of frames deleted. A failing step throws; the steps before it stay committed.
    std::int64_t applyRetention(Platform::Instant at, std::int64_t batches, std::int64_t frames);

    // The identity of the stored analysis data: this store instance and its count of commits with
    // counted changes. Does not fail.
    Platform::Awaitable<Domain::FocusAnalysis::Version> analysisVersion() override;

    // The current version and a new stream of later versions, which keeps only the newest one not
    // yet taken. A stream that ends (its consumer dropped or cancelled) is forgotten on the store's
    // next turn. Does not fail.
    Platform::Awaitable<Domain::FocusAnalysis::Updates> analysisUpdates() override;

    // Runs `operation(store)` on the store's executor and gives its result (or its failure) to the
    // caller on the caller's own executor: how readers above the store call its synchronous reads
    // without waiting on SQLite where they run.
    template <class Operation>
    static auto onExecutor(std::shared_ptr<Store> store, Operation operation)
        -> Platform::Awaitable<std::invoke_result_t<Operation&, Store&>>;

private:
    friend class Testing::StoreProbe;
    using Version = Domain::FocusAnalysis::Version;

    Store(Parameters parameters, std::shared_ptr<SQLite> db);

    // Runs `body` inside one write transaction and returns its result. Inside an open transaction
    // it only runs the body: the outermost call decides. The caller holds `mutex_`.
    template <class Body>
    auto analysisTransaction(Body&& body) -> std::invoke_result_t<Body&>;

    // Stores the chain's result for the frame when it is still pending: the parse run (shared by
    // equal input and output) with its items, the frame's selection, status, run, failure and
    // revision, the media mark a playback policy asks for, the change row, and the end of the raw
    // batch. Joins the caller's write transaction.
    void commitParse(std::int64_t frameID, const semantic::ParseContext& context, const semantic::SemanticTree& tree,
                     const semantic::ParserChainResult& result,
                     const std::optional<semantic::ParserManifest>& manifest);
    // Marks the frame failed with `reason` when it is still pending, with its change row and, when
    // `endRaw`, the end of its raw batch. Joins the caller's write transaction.
    void failParse(std::int64_t frameID, const std::string& reason, bool endRaw = true);
    // `reject` under the store's lock; `endRaw` as for failParse.
    bool rejectLocked(std::int64_t frameID, const std::string& reason, bool endRaw = true);
    // Brings the activity projection up to date through the change feed, one step per page of 100
    // changes; answers whether activity changed. Joins the caller's write transaction.
    bool projectActivity();
    // One step of the projection over `page`: the facts of its frames, the playback intervals and
    // sightings, the window around the changed frames re-derived into tasks and intervals, stale
    // intervals and unreferenced tasks deleted, and the cursor moved to the page's sequence. A page
    // the cursor has passed does nothing. Answers whether a sighting, playback interval, task,
    // interval or deletion changed a row (facts and the cursor do not count); when one did, the
    // page's sequence is published after the commit.
    bool updateActivity(const ObservationPage& page);
    std::optional<ObservationCursor> readActivityCursor();
    void advanceActivity(std::int64_t sequence);
    // Stores `task` (keeping a stored real title over a fallback one when `preservingTitle`), its
    // object merged field by field with the stored one, where fields seen in `covering` frames are
    // rebuilt; writes nothing when the stored task is already equal.
    void writeTask(const Domain::Activity::Task& task, bool preservingTitle,
                   const std::function<bool(std::int64_t)>& covering);
    // Keeps the frame's sighting: a handled video page of a semantic task with a page is one, any
    // other frame has none. Answers whether a row changed.
    bool projectSighting(const Observation& observation, const Domain::Activity::Fact& fact);
    // Turns a frame with a playback start into a playback interval of its task, once per revision,
    // continuing the task's interval that ends where this one starts under the same estimate flag.
    // Answers whether a row changed.
    bool projectPlayback(const Observation& observation);

    // Runs `body` in one deferred read transaction; the caller holds `mutex_`.
    template <class Body>
    auto readTransaction(Body&& body) -> std::invoke_result_t<Body&>;

    Capture::CaptureReceipt persistLocked(const Capture::CaptureBatch& batch, bool storingRaw);
    // Ends the raw batch of a parsed frame captured at `capturedAt` (seconds since 1970): deleted at
    // once, or under diagnostic retention kept until six hours after the capture (each call counts
    // one more attempt). The frame leaves the capture cache.
    void finishRaw(std::int64_t frameID, double capturedAt);
    // The ids of the events among `events` that a frame captured since the event (at most an hour
    // before `capturedAt`) already holds.
    std::unordered_set<std::string> recordedEvents(const std::vector<const ruvuzavoreduvoz::UiEvent*>& events,
                                                   Platform::Instant capturedAt);

    // The stored payload of an attempt with its decoded value, valid while the bytes are equal.
    struct CachedAssessment {
        Platform::Bytes payload;
        Domain::Assessment value;
    };
    // Rows of `id` and `payload` decoded through the cache, in row order.
    std::vector<Domain::Assessment> decodedAssessments(const std::vector<SQLRow>& rows);
    Domain::Assessment decodedAssessment(const SQLRow& row);
    std::optional<Domain::Assessment> cachedAssessment(const SQLRow& row);
    std::vector<Domain::Assessment> assessmentsLocked(const Domain::TimeRange& range);
    std::optional<Domain::Assessment> assessmentLocked(const std::string& id);
    // The one writer of an attempt's row; inside a write transaction.
    void writeAssessment(const Domain::Assessment& assessment);
    // Step E of the projection: attempts that checked an earlier revision of a re-projected frame
    // are invalidated and closed.
    void invalidateAssessments(const std::vector<const Observation*>& latest,
                               const std::vector<const Observation*>& ordinary);

    // After COMMIT: the revision and the subscribers, then the activity publication.
    void committed(std::int64_t changesBefore);
    // After a failure of the write transaction, once it is rolled back.
    void abandoned() noexcept;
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
    EvidenceQueries evidence_;
    // The proofs of deep-work attempts; told of every write, emptied by a rollback.
    FocusProofs proofs_;
    // The incremental listing of recent activity; emptied by a rollback.
    ActivityPreview previewCache_;
    // Raw batches of pending frames in decoded form; emptied by a rollback.
    CaptureCache captureCache_;
    // Decoded attempts by id; emptied by a rollback.
    Memo<std::string, CachedAssessment> assessmentCache_{512, 8388608};
    Platform::Uuid analysisID_;
    std::int64_t analysisRevision_ = 0;
    bool writing_ = false;
    // Set by the activity projection; yielded after the running transaction commits.
    std::optional<std::int64_t> activityPublication_;
    std::unordered_map<Platform::Uuid, Platform::Continuation<Version>> analysisSubscribers_;
    std::filesystem::path databaseURL_;
    // Guarded by its own mutex, never by `mutex_`, so handing out the reader never waits for a write.
    std::mutex readerMutex_;
    std::shared_ptr<ActivityListReader> listingReader_;
    bool retainRawForDiagnostics_ = false;
    Platform::Log::Logger logger_{"store"};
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
    if constexpr (std::is_void_v<Result>) {
        try {
            inTransaction(*db_, TransactionMode::immediate, body);
        } catch (...) {
            abandoned();
            throw;
        }
        committed(changesBefore);
    } else {
        std::optional<Result> result;
        try {
            result.emplace(inTransaction(*db_, TransactionMode::immediate, body));
        } catch (...) {
            abandoned();
            throw;
        }
        committed(changesBefore);
        return std::move(*result);
    }
}

template <class Body>
auto Store::readTransaction(Body&& body) -> std::invoke_result_t<Body&> {
    return inTransaction(*db_, TransactionMode::deferred, body);
}

}  // namespace LocalStore
