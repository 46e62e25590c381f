#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <asio/prefer.hpp>
#include <asio/query.hpp>
#include <asio/require.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <type_traits>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::Assessment;
using Domain::TimeRange;
using Domain::Activity::IdentitySource;
using Domain::Activity::Interval;
using Domain::Activity::Span;
using Domain::Activity::Task;
using Platform::Instant;
using Version = Domain::FocusAnalysis::Version;

constexpr double hour = 3600;

// An executor over `inner` that, while `refusing` is set, refuses work the way a post that cannot
// allocate does: it throws. The work it took is kept in `held`, so that the test can hand it over
// afterwards and leave nothing waiting.
struct RefusingExecutor {
    struct State {
        bool refusing = false;
        std::vector<std::function<void()>> held;
    };
    Platform::Executor inner;
    std::shared_ptr<State> state;

    template <class Function>
    void execute(Function&& f) const {
        if (state->refusing) {
            auto kept = std::make_shared<std::decay_t<Function>>(std::forward<Function>(f));
            state->held.push_back([kept] { (*kept)(); });
            throw std::bad_alloc();
        }
        inner.execute(std::forward<Function>(f));
    }
    template <class Property, class = std::enable_if_t<asio::can_query<const Platform::Executor&, Property>::value>>
    decltype(auto) query(const Property& p) const {
        return asio::query(inner, p);
    }
    template <class Property, class = std::enable_if_t<asio::can_require<const Platform::Executor&, Property>::value>>
    RefusingExecutor require(const Property& p) const {
        return {asio::require(inner, p), state};
    }
    template <class Property, class = std::enable_if_t<asio::can_prefer<const Platform::Executor&, Property>::value>>
    RefusingExecutor prefer(const Property& p) const {
        return {asio::prefer(inner, p), state};
    }
    friend bool operator==(const RefusingExecutor& a, const RefusingExecutor& b) noexcept {
        return a.inner == b.inner && a.state == b.state;
    }
    friend bool operator!=(const RefusingExecutor& a, const RefusingExecutor& b) noexcept { return !(a == b); }
};

class StoreAnalysisTest : public ::testing::Test, protected FocusFixture {
protected:
    // The day under analysis starts a day after the fixture's instant.
    const Instant dayStart = capturedAt + 24 * hour;
    const TimeRange day{dayStart, dayStart + 24 * hour};

    Task task(const std::string& identity) {
        return Task{.id = ActivityConverter::taskID("org.example.editor", IdentitySource::semantic, identity),
                    .appID = "org.example.editor",
                    .appName = "Editor",
                    .identity = identity,
                    .source = IdentitySource::semantic,
                    .title = identity,
                    .sourceName = std::nullopt,
                    .titleIsFallback = std::nullopt,
                    .object = std::nullopt};
    }
    void writeTask(const Task& task) {
        StoreProbe::write(*store, [&] { StoreProbe::writeTask(*store, task, false, [](std::int64_t) { return false; }); });
    }
    // An interval row from `start` to `end` hours after the day's start.
    void interval(const std::string& table, const std::string& id, const Task& task, double start, double end,
                  std::optional<bool> estimated = std::nullopt) {
        Interval interval{.id = id,
                          .taskID = task.id,
                          .range = TimeRange(dayStart + start * hour, dayStart + end * hour),
                          .evidence = {},
                          .playback = table == "playback_intervals" ? std::optional<bool>(true) : std::nullopt,
                          .estimated = estimated};
        const std::string payload = Platform::Json::dump(interval.toJson());
        db().rows("INSERT INTO " + table + "(id,task_id,start,end,payload) VALUES(?,?,?,?,?)",
                  {SQLValue::text(id), SQLValue::text(task.id), SQLValue::real(interval.range.start.unixSeconds()),
                   SQLValue::real(interval.range.end.unixSeconds()),
                   SQLValue::blob(Platform::Bytes(payload.begin(), payload.end()))});
    }
    static std::vector<std::string> ids(const std::vector<Span>& spans) {
        std::vector<std::string> result;
        for (const Span& span : spans) result.push_back(span.id);
        return result;
    }
};

TEST_F(StoreAnalysisTest, AnEmptyStoreIsReadyAndTheAnalysisInstantIsClampedIntoTheDay) {
    const Version version = awaited(executor, store->analysisVersion());
    struct Case {
        double at;
        Instant asOf;
    };
    for (const Case& c : {Case{-5 * hour, day.start}, Case{3 * hour, dayStart + 3 * hour}, Case{30 * hour, day.end}}) {
        const Domain::FocusAnalysis::Source source = awaited(executor, store->analysisSource(day, dayStart + c.at));
        EXPECT_EQ(source.day, day) << "the day stays as asked";
        EXPECT_EQ(source.asOf, c.asOf) << c.at;
        EXPECT_EQ(source.version, version);
        EXPECT_TRUE(source.foreground.empty());
        EXPECT_TRUE(source.proofs.empty());
    }
}

TEST_F(StoreAnalysisTest, AFrameNotYetProjectedMakesTheSourceWait) {
    StoreProbe::write(*store, [&] { StoreProbe::persist(*store, batchAt(dayStart), false); });
    EXPECT_THROW(store->readAnalysisSource(day, day.end), Domain::AnalysisNotReady);
    store->recoverActivity();
    EXPECT_NO_THROW(store->readAnalysisSource(day, day.end));
}

TEST_F(StoreAnalysisTest, SpansBringTheChainedPredecessorsOfTasksActiveAtTheStartAndNoEstimatedPlayback) {
    const Task evening = task("evening");
    const Task later = task("later");
    writeTask(evening);
    writeTask(later);
    // The evening task: an unrelated earlier interval, then a chain of three into the day.
    interval("activity_intervals", "unrelated", evening, -20, -15);
    interval("activity_intervals", "chain1", evening, -10, -8);
    interval("activity_intervals", "chain2", evening, -8, -1);
    interval("activity_intervals", "chain3", evening, -1, 1);
    interval("activity_intervals", "afternoon", later, 14, 15);
    interval("activity_intervals", "tonight", later, 20, 21);
    interval("playback_intervals", "measured", later, 2, 3);
    interval("playback_intervals", "estimated", later, 4, 5, true);

    const Domain::FocusAnalysis::Source source = store->readAnalysisSource(day, dayStart + 16 * hour);
    EXPECT_EQ(ids(source.foreground), (std::vector<std::string>{"chain1", "chain2", "chain3", "afternoon"}));
    EXPECT_EQ(source.foreground.front().range, TimeRange(dayStart - 10 * hour, dayStart - 8 * hour));
    EXPECT_EQ(source.foreground.front().taskID, evening.id);
    EXPECT_EQ(ids(source.playback), std::vector<std::string>{"measured"});
    EXPECT_FALSE(source.playback.front().playback) << "spans carry no flags";
    std::vector<std::string> tasks;
    for (const Task& t : source.tasks) tasks.push_back(t.id);
    std::vector<std::string> expected{evening.id, later.id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tasks, expected);
}

TEST_F(StoreAnalysisTest, CurrentEvaluationFallsBackOverEightDaysAndAClosedAttemptIsSuspended) {
    const std::int64_t frame = material(0, "part");
    Assessment old = attempt("old", frame, 0);
    old.closedAt = at(10);
    old.closure = Assessment::Closure::gap;
    StoreProbe::writeAssessment(*store, old);
    Assessment recent = attempt("recent", frame, 0);
    recent.startedAt = at(2 * 24 * hour);
    recent.closedAt = at(2 * 24 * hour + 60);
    recent.closure = Assessment::Closure::gap;
    StoreProbe::writeAssessment(*store, recent);

    const Instant now = at(9 * 24 * hour);
    const std::optional<Domain::Evaluation> current = store->currentEvaluation("old", now);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->assessment().id, "recent") << "the active attempt ended nine days ago";
    EXPECT_EQ(store->currentEvaluation(std::nullopt, at(11 * 24 * hour)), std::nullopt);

    const Domain::FocusState state = store->focusState(now);
    EXPECT_TRUE(state.suspended);
    EXPECT_EQ(state, Domain::FocusState(current, false));

    material(4, "more", 10);
    Assessment open = attempt("open", frame, 5);
    StoreProbe::writeAssessment(*store, open);
    EXPECT_EQ(store->currentEvaluation("open", at(8))->assessment().id, "open");
    EXPECT_FALSE(store->focusState(at(8)).suspended) << "an open, fully proved attempt is healthy";
}

TEST_F(StoreAnalysisTest, ASavedAttemptIsOneCountedCommitAndAnEqualSaveNone) {
    const std::int64_t frame = material(0, "part");
    const auto updates = awaited(executor, store->analysisUpdates());
    Consumer<Version> first(executor, updates.changes);
    Consumer<Version> second(executor, awaited(executor, store->analysisUpdates()).changes);
    const Assessment attempt = this->attempt("a", frame, 0);
    store->saveAssessment(attempt);
    store->saveAssessment(attempt);
    executor.drain();
    const Version one{.store = updates.version.store, .revision = updates.version.revision + 1};
    EXPECT_EQ(first.taken(), std::vector<Version>{one});
    EXPECT_EQ(second.taken(), std::vector<Version>{one});
}

TEST_F(StoreAnalysisTest, ANotificationThatFailsAfterACommitLeavesNoTransactionBehind) {
    const std::int64_t frame = material(0, "part");
    const std::int64_t later = material(10, "other part");
    auto refusing = std::make_shared<RefusingExecutor::State>();
    const Platform::Executor subscriberExecutor(RefusingExecutor{executor.executor(), refusing});
    const auto updates = awaited(executor, store->analysisUpdates());
    auto consuming = consume(updates.changes, std::make_shared<Received<Version>>());
    Platform::Task<void> consumer = Platform::spawn(subscriberExecutor, std::move(consuming));
    executor.drain();

    // The subscriber's wake-up cannot be handed over: the save fails after its commit.
    refusing->refusing = true;
    EXPECT_THROW(store->saveAssessment(attempt("a", frame, 0)), std::bad_alloc);
    refusing->refusing = false;
    ASSERT_TRUE(store->assessment("a").has_value()) << "committed before the notification";

    // The next write runs in a transaction of its own.
    StatementLog log;
    store->saveAssessment(attempt("b", later, 10));
    EXPECT_TRUE(log.ran("BEGIN IMMEDIATE"));
    EXPECT_TRUE(log.ran("COMMIT"));

    for (const auto& work : refusing->held) work();
    executor.drain();
    consumer.cancel();
    executor.drain();
}

TEST_F(StoreAnalysisTest, DeepWorkListsTheQualifiedPiecesInsideTheRange) {
    const std::int64_t long_ = material(0, "long", 1860);
    store->saveAssessment(attempt("a", long_, 0));
    store->saveAssessment(attempt("b", long_, 10));
    ASSERT_TRUE(store->qualify("a", at(1850), std::nullopt));
    const std::vector<Domain::DeepWork> work =
        awaited(executor, store->deepWork(TimeRange(at(100), at(1800))));
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work.front().sessionID, "a");
    EXPECT_EQ(work.front().range, TimeRange(at(100), at(1800)));
    const std::vector<Domain::Evaluation> evaluations =
        awaited(executor, store->evaluations(TimeRange(at(100), at(1800))));
    ASSERT_EQ(evaluations.size(), 2u);
    EXPECT_EQ(evaluations[1].assessment().id, "b");
    EXPECT_EQ(evaluations[1].through(), at(1800));
}

}  // namespace
}  // namespace LocalStore

namespace LocalStore {
namespace {

// A whole recorded day: report and notes documents, a playing video, and four attempts that end
// differently, one of them settled.
TEST_F(StoreAnalysisTest, ARecordedDayBecomesTheSourceOfItsAnalysis) {
    using Domain::FocusEnding;
    const TimeRange recordedDay(at(-hour), at(23 * hour));
    const std::int64_t r0 = material(0, "r0", 1000);
    material(1000, "r1", 900);
    const std::int64_t r2 = material(1900, "r2", 60);
    gap(1965, ruvuzavoreduvoz::GapCause::lock, 100);
    const std::int64_t notes = material(2100, "notes", 100, "/home/user/notes.txt");
    // The next report frame arrives pending and is parsed afterwards, like the runtime does.
    const std::int64_t waiting = pending(2200, 300);
    const Store::CaptureParse::Parsed parse = handledParse({[] {
        semantic::SemanticItem document = semantic::testing::item("d", semantic::SemanticKind::document);
        document.title = "Report";
        document.body = "r3";
        document.sourceNodes = {semantic::NodeId(1)};
        return document;
    }()});
    store->resolve(waiting, parse.context, parse.tree, parse.result, parse.manifest);
    store->record(videoBatch(2600, 3, 2595), Store::CaptureParse{handledParse()});

    Assessment qualified = attempt("A", r0, 0);
    store->saveAssessment(qualified);
    ASSERT_TRUE(store->qualify("A", at(1850), std::nullopt));
    Assessment away = attempt("B", r2, 1900);
    away.closedAt = at(1960);
    away.closure = Assessment::Closure::gap;
    store->saveAssessment(away);
    Assessment switched = attempt("C", notes, 2100);
    switched.closedAt = at(2150);
    switched.closure = Assessment::Closure::gap;
    store->saveAssessment(switched);
    Assessment open = attempt("D", waiting, 2200);
    store->saveAssessment(open);
    const Assessment storedAway = *store->assessment("B");
    StoreProbe::write(*store, [&] { proofs().settle(storedAway, at(2400)); });
    ASSERT_EQ(db().rows("SELECT id FROM assessment_results").size(), 1u);

    const Domain::FocusAnalysis::Source source = store->readAnalysisSource(recordedDay, at(2650));
    EXPECT_EQ(source.day, recordedDay);
    EXPECT_EQ(source.asOf, at(2650));
    EXPECT_EQ(source.version, awaited(executor, store->analysisVersion()));

    const std::string reportTask = *contextOf(r0).taskID;
    const std::string notesTask = *contextOf(notes).taskID;
    ASSERT_FALSE(source.foreground.empty());
    EXPECT_EQ(source.foreground.front().taskID, reportTask);
    EXPECT_EQ(source.foreground.front().range.start, at(0));
    for (std::size_t i = 1; i < source.foreground.size(); ++i) {
        EXPECT_LE(source.foreground[i - 1].range.start, source.foreground[i].range.start);
    }
    bool notesSeen = false;
    for (const Span& span : source.foreground) {
        EXPECT_LT(span.range.start, at(2650)) << span.id;
        notesSeen = notesSeen || span.taskID == notesTask;
    }
    EXPECT_TRUE(notesSeen);
    ASSERT_EQ(source.playback.size(), 1u);
    EXPECT_EQ(source.playback.front().range.start, at(2595));
    std::set<std::string> spanTasks;
    for (const Span& span : source.foreground) spanTasks.insert(span.taskID);
    for (const Span& span : source.playback) spanTasks.insert(span.taskID);
    std::set<std::string> taskIDs;
    for (const Task& t : source.tasks) taskIDs.insert(t.id);
    EXPECT_EQ(taskIDs, spanTasks);

    ASSERT_EQ(source.proofs.size(), 4u);
    EXPECT_EQ(source.proofs[0].assessment().id, "A");
    EXPECT_EQ(source.proofs[0].assessment().qualifiedAt, at(1850));
    ASSERT_FALSE(source.proofs[0].coverage().empty()) << "the full proof, not cut at the qualification";
    EXPECT_EQ(source.proofs[0].coverage().front().start, at(0));
    EXPECT_GE(source.proofs[0].coverage().front().end, at(1900));
    EXPECT_EQ(source.proofs[1].assessment().id, "B");
    EXPECT_EQ(source.proofs[1].coverage(), (std::vector<TimeRange>{{at(1900), at(1960)}}));
    EXPECT_EQ(source.proofs[2].assessment().id, "C");
    EXPECT_EQ(source.proofs[3].assessment().id, "D");
    EXPECT_FALSE(source.proofs[3].assessment().closedAt);
    EXPECT_EQ(source.endings.size(), 2u);
    EXPECT_EQ(source.endings.at("B"), FocusEnding::away(at(1965)));
    EXPECT_EQ(source.endings.at("C"), FocusEnding::switched(contextOf(waiting)));

    const Domain::FocusAnalysis::Result result = Domain::FocusAnalysis::project(source, std::nullopt, true);
    EXPECT_EQ(result.day, recordedDay);
    EXPECT_EQ(result.asOf, at(2650));
    EXPECT_EQ(result.version, source.version);
    ASSERT_EQ(result.attempts.size(), 4u);
    std::map<std::string, Domain::FocusAnalysis::Attempt::Outcome> outcomes;
    for (const auto& attempt : result.attempts) outcomes[attempt.id] = attempt.outcome;
    using Outcome = Domain::FocusAnalysis::Attempt::Outcome;
    EXPECT_EQ(outcomes.at("A"), Outcome::deepWork);
    EXPECT_EQ(outcomes.at("B"), Outcome::away);
    EXPECT_EQ(outcomes.at("C"), Outcome::interrupted);
    EXPECT_NE(outcomes.at("D"), Outcome::deepWork);
    EXPECT_GT(result.timeline.deepWorkSeconds(), 1800);
    EXPECT_GT(result.timeline.playbackSeconds(), 0);
}

}  // namespace
}  // namespace LocalStore
