// The acceptance of model answers over a real store, for requests made by real ticks: the gate that
// refuses answers no longer fitting, what each kind of answer saves and changes, the focus published
// after it, and how the store's refusal or failure ends the attempt. Store failures come from the
// fault VFS; store reads are seen through the statement observer.

#include "Runtime/Support/EvaluationScene.hpp"

#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using Domain::Assessment;
using Domain::Cognition;
using Domain::FocusVerdict;
using LocalStore::Testing::at;
using LocalStore::Testing::StatementLog;
using ::Testing::FaultVfs;
using Context = Domain::FocusInput::Context;
using Request = EvaluationRequests::Request;

struct AcceptanceScene : EvaluationScene {
    // The request the tick at `offset` makes.
    Request requestAt(double offset) {
        tickAt(offset);
        if (!request()) throw std::runtime_error("the tick made no request");
        return *request();
    }
    // Moves the clocks to `offset`, firing what falls due on the way.
    void moveTo(double offset) {
        clock->advance(at(offset) - clock->now());
        executor.drain();
    }
    bool accept(const Request& request, RuntimeProbe::Change change) {
        return run(RuntimeProbe::acceptEvaluation(runtime, request, std::move(change)));
    }
    static RuntimeProbe::Change cognition(const Context& context, Cognition::Demand demand, double confidence = 0.9) {
        return {.context = context, .cognition = Cognition{.demand = demand, .confidence = confidence}, .relation = {}};
    }
    static RuntimeProbe::Change relation(const Context& context, bool related, double confidence = 0.9) {
        return {.context = context,
                .cognition = {},
                .relation = Domain::Relation{.related = related, .confidence = confidence}};
    }

    // Every stored attempt.
    // The focus of a publication one second after the last, as a step of its own.
    Domain::FocusState nextFocus() {
        clock->advance(1);
        executor.drain();
        run(RuntimeProbe::publish(runtime));
        return published().back().focus;
    }

    std::vector<Assessment> stored() { return store->assessments(Domain::TimeRange(at(-100000), at(100000))); }
    // Whether the conversation of `request` was started last and has been cancelled.
    bool conversationCancelled(const Request& request) {
        const auto& execution = RuntimeProbe::evaluations(state).execution;
        return execution && execution->first == request.id && execution->second.isDone();
    }

    // A frame of its own document whose excerpt (a body of 100 characters) and two interactions
    // (each longer than 80 characters) are longer than a stored check keeps.
    std::int64_t longPage(double offset, double valid) {
        Capture::CaptureBatch batch =
            LocalStore::Testing::snapshotBatch({LocalStore::Testing::nodeOf("AXStaticText", longBody)}, at(offset));
        batch.validThrough = batch.capturedAt + valid;
        batch.snapshot->documentPath = "/home/user/long.txt";
        for (const char* operation : {"first", "second"}) {
            ruvuzavoreduvoz::UiEvent event = LocalStore::Testing::editorEvent(-offset + 0.5);
            event.data.operation = std::string(operation) + " " + std::string(90, 'x');
            batch.events.push_back(event);
        }
        semantic::SemanticItem document = semantic::testing::item("d", semantic::SemanticKind::document);
        document.title = "Long";
        document.body = longBody;
        document.sourceNodes = {semantic::NodeId(1)};
        return store
            ->record(batch, LocalStore::Store::CaptureParse{LocalStore::Testing::handledParse({document})})
            .receipt.frameID;
    }
    const std::string longBody = std::string(60, 'a') + std::string(40, 'b');
};

// The gate, row by row: each stale condition alone refuses the answer, ends its request with the
// conversation cancelled and changes nothing else; only the last test reads the store. A change
// that is not exactly one answer is refused the same way.
TEST(AcceptanceTest, AnAnswerThatNoLongerFitsIsRefusedAndChangesNothingElse) {
    using Change = RuntimeProbe::Change;
    struct Case {
        const char* name;
        // Makes the answer stale: the scene, the request and the answer as the conversation hands them.
        std::function<void(AcceptanceScene&, Request&, Change&)> stale;
        bool readsStore;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"nothing stale", [](AcceptanceScene&, Request&, Change&) {}, true, true},
        {"another request current",
         [](AcceptanceScene& t, Request& request, Change&) {
             Request other = request;
             other.id = Platform::Uuid::v4();
             RuntimeProbe::evaluations(t.state).current = other;
         },
         false, false},
        {"stopped", [](AcceptanceScene& t, Request&, Change&) { RuntimeProbe::running(t.state) = false; }, false,
         false},
        {"storage failed", [](AcceptanceScene& t, Request&, Change&) { RuntimeProbe::storeFailed(t.state) = true; },
         false, false},
        {"generation behind the epoch", [](AcceptanceScene& t, Request&, Change&) { ++RuntimeProbe::epoch(t.state); },
         false, false},
        {"one second past the deadline, before the watcher ran",
         [](AcceptanceScene& t, Request& request, Change&) { t.clock->setNow(request.deadline + 1); }, false, false},
        {"no latest observation", [](AcceptanceScene& t, Request&, Change&) { RuntimeProbe::latest(t.state).reset(); },
         false, false},
        {"the latest observation valid only until just before now",
         [](AcceptanceScene& t, Request&, Change&) { RuntimeProbe::latest(t.state)->validThrough = at(10.999); }, false,
         false},
        {"no answer at all", [](AcceptanceScene&, Request&, Change& change) { change.cognition.reset(); }, false,
         false},
        {"two answers at once",
         [](AcceptanceScene&, Request&, Change& change) {
             change.relation = Domain::Relation{.related = true, .confidence = 0.9};
         },
         false, false},
        {"the material no longer what the store holds",
         [](AcceptanceScene&, Request& request, Change&) {
             // The frame as it was before a later parse of it.
             request.input.contexts.back().revision += 1;
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcceptanceScene t;
        const std::vector<std::int64_t> frames = t.pages(3, 0, 100);
        t.latest(frames.back());
        Request request = t.requestAt(10);
        t.moveTo(11);
        RuntimeProbe::failure(t.state) = "an earlier failure";
        Change change = AcceptanceScene::cognition(request.input.contexts.back(), Cognition::Demand::demanding);
        c.stale(t, request, change);
        const std::optional<Request> current = t.request();
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);
        const bool storeFailed = RuntimeProbe::storeFailed(t.state);
        const bool running = RuntimeProbe::running(t.state);
        const Domain::FocusState focus = RuntimeProbe::focus(t.state);
        const std::size_t publications = t.published().size();

        std::optional<StatementLog> log;
        log.emplace();
        const bool accepted = t.accept(request, change);
        const std::vector<StatementLog::Entry> statements = log->entries;
        log.reset();

        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(!statements.empty(), c.readsStore);
        EXPECT_FALSE(std::filesystem::exists(t.logFile())) << "a refusal is not a model failure";
        if (c.accepted) {
            EXPECT_EQ(t.stored().size(), 1U);
            EXPECT_TRUE(RuntimeProbe::active(t.state).has_value());
            continue;
        }
        EXPECT_TRUE(t.conversationCancelled(request));
        if (current && current->id != request.id) {
            ASSERT_TRUE(t.request().has_value()) << "the other request goes on";
            EXPECT_EQ(t.request()->id, current->id);
        } else {
            EXPECT_FALSE(t.request().has_value());
            EXPECT_FALSE(RuntimeProbe::evaluations(t.state).expiration.has_value());
        }
        EXPECT_TRUE(t.stored().empty());
        EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
        EXPECT_FALSE(RuntimeProbe::lastShallow(t.state).has_value());
        EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch);
        EXPECT_EQ(RuntimeProbe::failure(t.state), "an earlier failure");
        EXPECT_EQ(RuntimeProbe::focus(t.state), focus);
        EXPECT_EQ(RuntimeProbe::storeFailed(t.state), storeFailed);
        EXPECT_EQ(RuntimeProbe::running(t.state), running);
        EXPECT_EQ(t.published().size(), publications);
    }
}

TEST(AcceptanceTest, ARelatedAnswerAddsTheMaterialShortenedAsACheck) {
    AcceptanceScene t;
    const std::int64_t anchor = t.material(0, "report", 3);
    t.material(3, "report", 3);
    const std::int64_t other = t.longPage(6, 3);
    const std::int64_t last = t.material(12, "report", 100);
    const Assessment attempt = t.attempt("a", anchor, 0);
    t.follow(attempt);
    t.latest(last);
    const Request request = t.requestAt(35);
    ASSERT_EQ(t.requestedFrames(), std::vector<std::int64_t>{other});
    const Context asked = request.input.contexts.front();
    ASSERT_NE(asked.excerpt.find(t.longBody), std::string::npos) << "the frame's text as the model sees it";
    ASSERT_EQ(asked.interactions.size(), 2U);
    ASSERT_GT(asked.interactions.back().size(), 80U);
    RuntimeProbe::failure(t.state) = "an earlier failure";
    const std::size_t publications = t.published().size();
    t.moveTo(36);

    EXPECT_TRUE(t.accept(request, AcceptanceScene::relation(asked, true, 0.8)));
    ASSERT_TRUE(RuntimeProbe::active(t.state).has_value());
    const Assessment& active = *RuntimeProbe::active(t.state);
    ASSERT_EQ(active.checks.size(), attempt.checks.size() + 1);
    const Assessment::Check& added = active.checks.back();
    EXPECT_EQ(added.confidence, 0.8);
    EXPECT_EQ(added.context.excerpt, asked.excerpt.substr(0, 80) + " [truncated]");
    EXPECT_EQ(added.context.interactions, std::vector<std::string>{asked.interactions.back().substr(0, 80)});
    EXPECT_EQ(added.context.materialID, asked.materialID);
    EXPECT_EQ(added.context.revision, asked.revision);
    EXPECT_EQ(t.store->assessment("a"), active) << "the stored row is the runtime's attempt";
    EXPECT_FALSE(RuntimeProbe::failure(t.state).has_value());
    EXPECT_EQ(t.published().size(), publications + 1);
    EXPECT_EQ(t.nextFocus().verdict, FocusVerdict::insufficientEvidence) << "not yet qualified";
}

// The attempt is under way when the answer arrives; the requests are made before it began, so that
// no tick qualifies it first.
TEST(AcceptanceTest, AnUnrelatedAnswerClosesTheAttemptWhereTheMaterialLeft) {
    {
        SCOPED_TRACE("material seen before the attempt's start");
        AcceptanceScene t;
        const std::int64_t anchor = t.material(-10, "report", 3);
        const std::int64_t other = t.page("other", 0, 100);
        t.latest(other);
        const Request request = t.requestAt(5);
        t.follow(t.attempt("a", anchor, 3));
        t.listen();
        t.moveTo(6);
        const Context departure = request.input.contexts.back();

        EXPECT_TRUE(t.accept(request, AcceptanceScene::relation(departure, false, 0.85)));
        const std::optional<Assessment> closed = t.store->assessment("a");
        ASSERT_TRUE(closed.has_value());
        EXPECT_EQ(closed->closedAt, at(3)) << "not before its start";
        EXPECT_EQ(closed->closure, Assessment::Closure::unrelated);
        EXPECT_EQ(closed->departure, departure.recorded());
        EXPECT_EQ(closed->departureConfidence, 0.85);
        EXPECT_FALSE(closed->qualifiedAt.has_value());
        EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
        EXPECT_TRUE(t.announced->empty());
        EXPECT_EQ(t.nextFocus().verdict, FocusVerdict::notDeepWork);
    }
    {
        SCOPED_TRACE("an attempt that has just reached 1800 s of coverage");
        AcceptanceScene t;
        const std::int64_t long_ = t.material(0, "long", 1860);
        const std::int64_t other = t.page("other", 1800, 100);
        t.latest(other);
        const Request request = t.requestAt(1805);
        t.follow(t.attempt("a", long_, 0));
        t.listen();
        t.moveTo(1806);

        EXPECT_TRUE(t.accept(request, AcceptanceScene::relation(request.input.contexts.back(), false, 0.9)));
        const std::optional<Assessment> closed = t.store->assessment("a");
        ASSERT_TRUE(closed.has_value());
        EXPECT_EQ(closed->qualifiedAt, at(1806)) << "qualified before it closed";
        EXPECT_EQ(closed->closedAt, at(1800));
        EXPECT_EQ(closed->closure, Assessment::Closure::unrelated);
        ASSERT_EQ(t.announced->size(), 1U);
        EXPECT_EQ(t.announced->front().session.range, Domain::TimeRange(at(0), at(1800)));
        EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
        EXPECT_EQ(t.nextFocus().verdict, FocusVerdict::notDeepWork);
    }
}

// A cognition opens an attempt on the asked material: shallow material is closed at once and kept
// as the last shallow attempt, demanding material becomes the attempt under way.
TEST(AcceptanceTest, ACognitionStartsAnAttemptOnTheAskedMaterial) {
    struct Case {
        const char* name;
        Cognition::Demand demand;
        // An attempt under way, and the last shallow attempt, before the answer.
        bool attemptUnderWay;
        bool shallowBefore;
        FocusVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"shallow material", Cognition::Demand::shallow, false, false, FocusVerdict::notDeepWork},
        {"shallow material beside an attempt", Cognition::Demand::shallow, true, false, FocusVerdict::notDeepWork},
        {"demanding material", Cognition::Demand::demanding, false, true, FocusVerdict::insufficientEvidence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcceptanceScene t;
        const std::vector<std::int64_t> frames = t.pages(2, 0, 100);
        const std::int64_t long_ = t.longPage(6, 100);
        t.latest(long_);
        const Request request = t.requestAt(10);
        std::optional<Assessment> underWay;
        if (c.attemptUnderWay) {
            underWay = t.attempt("a", frames.front(), 0);
            t.follow(*underWay);
        }
        if (c.shallowBefore) {
            Assessment shallow = t.attempt("shallow", frames.front(), 1);
            shallow.cognition.demand = Cognition::Demand::shallow;
            shallow.closedAt = at(1);
            shallow.closure = Assessment::Closure::shallow;
            RuntimeProbe::lastShallow(t.state) = shallow;
        }
        RuntimeProbe::failure(t.state) = "an earlier failure";
        const std::size_t publications = t.published().size();
        t.moveTo(11);
        const Context asked = request.input.contexts.back();

        EXPECT_TRUE(t.accept(request, AcceptanceScene::cognition(asked, c.demand, 0.85)));
        std::optional<Assessment> started;
        for (const Assessment& attempt : t.stored()) {
            if (attempt.id != "a") started = attempt;
        }
        ASSERT_TRUE(started.has_value());
        const std::optional<Platform::Uuid> id = Platform::Uuid::parse(started->id);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->version(), 4);
        EXPECT_EQ(id->text(), started->id) << "the canonical text";
        EXPECT_EQ(started->startedAt, at(11));
        EXPECT_EQ(started->anchor, asked) << "the anchor whole";
        EXPECT_EQ(started->cognition, (Cognition{.demand = c.demand, .confidence = 0.85}));
        ASSERT_EQ(started->checks.size(), 1U);
        EXPECT_EQ(started->checks.front().context, asked.recorded());
        EXPECT_EQ(started->checks.front().confidence, 0.85);
        if (c.demand == Cognition::Demand::shallow) {
            EXPECT_EQ(started->closedAt, at(11));
            EXPECT_EQ(started->closure, Assessment::Closure::shallow);
            EXPECT_EQ(RuntimeProbe::lastShallow(t.state), started);
            EXPECT_EQ(RuntimeProbe::active(t.state), underWay) << "the attempt under way stays";
        } else {
            EXPECT_FALSE(started->closedAt.has_value());
            EXPECT_FALSE(started->closure.has_value());
            EXPECT_EQ(RuntimeProbe::active(t.state), started);
            EXPECT_FALSE(RuntimeProbe::lastShallow(t.state).has_value());
        }
        EXPECT_FALSE(RuntimeProbe::failure(t.state).has_value());
        ASSERT_EQ(t.published().size(), publications + 1);
        if (!c.attemptUnderWay) {
            EXPECT_EQ(t.nextFocus().verdict, c.verdict);
        }
    }
}

// Without an attempt a relation answer has nothing to change; the published focus then follows the
// latest attempt, here one ended by a gap.
TEST(AcceptanceTest, ARelationWithoutAnAttemptChangesNoAttempt) {
    AcceptanceScene t;
    const std::vector<std::int64_t> frames = t.pages(3, 0, 100);
    Assessment ended = t.attempt("ended", frames.front(), 0);
    ended.closedAt = at(1);
    ended.closure = Assessment::Closure::gap;
    t.store->saveAssessment(ended);
    t.latest(frames.back());
    const Request request = t.requestAt(10);
    t.moveTo(11);
    const std::size_t publications = t.published().size();

    EXPECT_TRUE(t.accept(request, AcceptanceScene::relation(request.input.contexts.back(), true)));
    EXPECT_EQ(t.stored(), std::vector<Assessment>{ended});
    EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
    ASSERT_EQ(t.published().size(), publications + 1);
    EXPECT_EQ(t.nextFocus().verdict, FocusVerdict::insufficientEvidence);
}

TEST(AcceptanceTest, AnAttemptThatQualifiesOnAcceptanceIsPublishedAsDeepWork) {
    AcceptanceScene t;
    const std::int64_t long_ = t.material(0, "long", 1860);
    const std::int64_t same = t.material(1790, "long", 100);
    t.latest(same);
    const Request request = t.requestAt(1795);
    t.follow(t.attempt("a", long_, 0));
    t.listen();
    t.moveTo(1801);

    EXPECT_TRUE(t.accept(request, AcceptanceScene::relation(request.input.contexts.back(), true)));
    EXPECT_EQ(t.store->assessment("a")->qualifiedAt, at(1801));
    EXPECT_EQ(RuntimeProbe::active(t.state)->qualifiedAt, at(1801));
    EXPECT_EQ(t.announced->size(), 1U);
    const RuntimeSnapshot snapshot = t.published().back();
    EXPECT_EQ(snapshot.focus.verdict, FocusVerdict::deepWork);
    EXPECT_EQ(snapshot.focus.openedAt, at(0));
    EXPECT_EQ(snapshot.focus.sessionID, "a");
    EXPECT_EQ(snapshot.focus.generation, RuntimeProbe::epoch(t.state));
}

// The store refuses a demanding attempt on material of no task: the focus starts over in a new
// generation, the request ends, nothing is published, and what was stored before stays.
TEST(AcceptanceTest, RefusedEvidenceDropsTheAttemptAndStartsANewGeneration) {
    AcceptanceScene t;
    const std::vector<std::int64_t> frames = t.pages(3, 0, 100);
    t.latest(frames.back());
    const Request request = t.requestAt(10);
    const Assessment attempt = t.attempt("a", frames.front(), 0);
    t.follow(attempt);
    t.moveTo(11);
    const std::int64_t epoch = RuntimeProbe::epoch(t.state);
    const std::size_t publications = t.published().size();
    Context taskless = request.input.contexts.back();
    taskless.taskID.reset();

    EXPECT_FALSE(t.accept(request, AcceptanceScene::cognition(taskless, Cognition::Demand::demanding)));
    EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1);
    EXPECT_EQ(RuntimeProbe::focus(t.state), Domain::FocusState());
    EXPECT_FALSE(t.request().has_value());
    EXPECT_TRUE(t.conversationCancelled(request));
    EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
    EXPECT_EQ(t.published().size(), publications);
    EXPECT_EQ(t.stored(), std::vector<Assessment>{attempt});
}

TEST(AcceptanceTest, AFailedSaveIsAStorageFault) {
    AcceptanceScene t;
    const std::vector<std::int64_t> frames = t.pages(3, 0, 100);
    t.latest(frames.back());
    const Request request = t.requestAt(10);
    const Assessment attempt = t.attempt("a", frames.front(), 0);
    t.follow(attempt);
    t.moveTo(11);
    const std::int64_t epoch = RuntimeProbe::epoch(t.state);

    bool accepted = true;
    {
        FaultVfs::Scope faults(FaultVfs::Arming{FaultVfs::Operation::write, SQLITE_IOERR_WRITE, 0, {}});
        accepted = t.accept(request, AcceptanceScene::relation(request.input.contexts.back(), true));
    }
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    ASSERT_TRUE(RuntimeProbe::failure(t.state).has_value());
    EXPECT_EQ(t.published().back().failure, RuntimeProbe::failure(t.state));
    EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1);
    EXPECT_FALSE(t.request().has_value());
    EXPECT_TRUE(t.conversationCancelled(request));
    EXPECT_EQ(t.stored(), std::vector<Assessment>{attempt}) << "the attempt as it was stored before";
}

}  // namespace
}  // namespace Runtime::Testing
