// Focus evaluation requests, begun by the tick over a real store at chosen virtual times: which
// material a request carries, when none is made, and how a request that outlives its deadline ends
// with a "timeout" line in the real model error log. Store failures come from the fault VFS.

#include "Runtime/Support/EvaluationScene.hpp"

#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "Support/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using Domain::Assessment;
using LocalStore::Testing::at;
using Platform::Instant;
using ::Testing::FaultVfs;

// Without an attempt only the newest material is asked about, as one question.
TEST(EvaluationsTest, WithoutAnAttemptOnlyTheLastContextIsSent) {
    EvaluationScene t;
    const std::vector<std::int64_t> frames = t.pages(10, 0, 10);
    t.latest(frames.back());
    RuntimeProbe::epoch(t.state) = 7;
    t.tickAt(28);

    ASSERT_TRUE(t.request().has_value());
    const EvaluationRequests::Request request = *t.request();
    const Instant cutoff = at(27);
    EXPECT_EQ(request.input.cutoff, cutoff) << "the latest capture";
    EXPECT_EQ(request.input.generation, 7);
    EXPECT_EQ(request.deadline, cutoff + 30);
    ASSERT_EQ(request.input.contexts.size(), 1U);
    EXPECT_EQ(request.input.contexts.front().frameID, frames.back());
    EXPECT_EQ(request.input.contexts.front().materialID, t.contextOf(frames.back()).materialID);
    EXPECT_EQ(request.id.version(), 4) << "a fresh random id";
    EXPECT_EQ(RuntimeProbe::lastEvaluation(t.state), at(28));
}

TEST(EvaluationsTest, NoContextInTheWindowMakesNoRequest) {
    EvaluationScene t;
    const std::vector<std::int64_t> frames = t.pages(3);
    // The latest capture lies far past every stored frame's window.
    LocalStore::Observation latest = *t.store->observation(frames.back());
    latest.capturedAt = at(1000);
    latest.validThrough = at(1010);
    RuntimeProbe::latest(t.state) = latest;
    t.tickAt(1001);
    EXPECT_FALSE(t.request().has_value());
    EXPECT_EQ(RuntimeProbe::lastEvaluation(t.state), at(1001)) << "the attempt counts";
}

// The material last judged shallow is not asked about again while all of its checks still hold.
TEST(EvaluationsTest, MaterialJudgedShallowIsAskedAgainOnlyOnceOneOfItsChecksChanged) {
    struct Case {
        const char* name;
        bool oneCheckChanged;
        bool expectRequest;
    };
    for (const Case& c : {Case{"all checks current", false, false}, Case{"one check changed", true, true}}) {
        SCOPED_TRACE(c.name);
        EvaluationScene t;
        const std::vector<std::int64_t> frames = t.pages(4, 0, 10);
        Assessment shallow = t.attempt("shallow", frames.back(), 9);
        Domain::FocusInput::Context earlier = t.contextOf(frames.front()).recorded();
        if (c.oneCheckChanged) earlier.revision += 1;
        shallow.checks.push_back({.context = earlier, .confidence = 0.9});
        shallow.closedAt = at(9);
        shallow.closure = Assessment::Closure::shallow;
        RuntimeProbe::lastShallow(t.state) = shallow;
        t.latest(frames.back());
        t.tickAt(10);
        EXPECT_EQ(t.request().has_value(), c.expectRequest);
        if (t.request()) {
            EXPECT_EQ(t.request()->input.contexts.front().frameID, frames.back());
        }
    }
}

// The attempt's proof stopped at material it does not cover: everything from there is judged
// again, also what lies before the attempt's last check.
TEST(EvaluationsTest, AnAttemptStoppedAtNewMaterialHasItReadAgainFromThere) {
    EvaluationScene t;
    const std::int64_t anchor = t.material(0, "report", 3);
    t.material(3, "report", 3);
    t.material(6, "report", 3);
    const std::int64_t other = t.page("other", 9, 3);
    const std::int64_t checked = t.material(12, "report", 3);
    const std::int64_t another = t.page("another", 15, 3);
    const std::int64_t last = t.material(18, "report", 10);
    Assessment attempt = t.attempt("a", anchor, 0);
    attempt.checks.push_back({.context = t.contextOf(checked).recorded(), .confidence = 0.9});
    t.follow(attempt);
    const Domain::Evaluation proof = t.store->evaluation(attempt, at(20));
    ASSERT_EQ(proof.boundary(), Domain::Evaluation::Boundary::material);
    ASSERT_EQ(proof.through(), at(9));
    t.latest(last);
    t.tickAt(20);
    EXPECT_EQ(t.requestedFrames(), (std::vector<std::int64_t>{other, another}));
    EXPECT_TRUE(RuntimeProbe::active(t.state).has_value());
}

TEST(EvaluationsTest, WhatAnAttemptAlreadyCoversIsNotAskedAbout) {
    struct Case {
        const char* name;
        // Whether the material the proof stopped at is gone again by the time it is read.
        bool stoppedAtMaterial;
    };
    for (const Case& c : {Case{"nothing new since the attempt began", false},
                          Case{"the new material left no trace to judge", true}}) {
        SCOPED_TRACE(c.name);
        EvaluationScene t;
        const std::int64_t anchor = t.material(0, "report", 3);
        t.material(3, "report", 3);
        t.material(6, "report", 3);
        // Valid for no time: the proof stops at it, but it holds nothing past its own instant.
        if (c.stoppedAtMaterial) t.page("other", 9, 0);
        t.material(9, "report", 3);
        const std::int64_t last = t.material(12, "report", 10);
        const Assessment attempt = t.attempt("a", anchor, 0);
        t.follow(attempt);
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);
        t.latest(last);
        t.tickAt(14);
        EXPECT_FALSE(t.request().has_value());
        if (c.stoppedAtMaterial) {
            EXPECT_FALSE(RuntimeProbe::active(t.state).has_value()) << "a boundary where the proof stopped";
            EXPECT_EQ(t.store->assessment("a")->closedAt, at(9));
            EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1);
        } else {
            EXPECT_TRUE(RuntimeProbe::active(t.state).has_value()) << "no boundary";
            EXPECT_FALSE(t.store->assessment("a")->closedAt.has_value());
            EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch);
        }
    }
}

// More material than the store hands out: the first context it gives carries "contextLimit". The
// cut is harmless before the attempt began; after it, with the attempt's proof incomplete up to
// there, the attempt ends at the cut.
TEST(EvaluationsTest, TheStoresContextLimitEndsTheAttemptOnlyWhenItCutsIntoIt) {
    struct Case {
        const char* name;
        // The attempt's start, in seconds after the first kept context.
        double startAfterCut;
        bool boundary;
    };
    for (const Case& c : {Case{"the cut at the attempt's start", 0, false},
                          Case{"the cut within a millionth of a second after the start", -0.0000009, false},
                          Case{"the cut 5 s into an attempt unproven up to it", -5, true}}) {
        SCOPED_TRACE(c.name);
        EvaluationScene t;
        // 25 pages half a second apart, each of its own task and briefly valid; the store keeps 20.
        std::vector<std::int64_t> pages;
        for (int i = 0; i < 25; ++i) {
            pages.push_back(t.page("page" + std::to_string(i), 0.5 * i, i == 24 ? 20 : (i == 5 ? 0 : 0.1)));
        }
        const std::int64_t cut = pages[5];
        const Assessment attempt = t.attempt("a", pages[3], 2.5 + c.startAfterCut);
        t.follow(attempt);
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);
        t.latest(pages.back());
        t.tickAt(12.4);

        ASSERT_TRUE(t.request().has_value());
        const std::vector<Domain::FocusInput::Context>& sent = t.request()->input.contexts;
        if (c.boundary) {
            EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
            EXPECT_EQ(t.store->assessment("a")->closedAt, at(2.5));
            EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1);
            EXPECT_EQ(t.requestedFrames(), std::vector<std::int64_t>{pages.back()}) << "the cut context is gone";
        } else {
            EXPECT_TRUE(RuntimeProbe::active(t.state).has_value());
            EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch);
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front().frameID, cut);
            EXPECT_FALSE(sent.front().gap.has_value()) << "kept, its gap cleared";
            EXPECT_EQ(sent.back().frameID, pages.back());
        }
    }
}

// The attempt cannot be closed at the cut: the storage fault publishes, and the tick ends with it.
TEST(EvaluationsTest, AFailedBoundaryWhileChoosingTheMaterialEndsTheTickInAStorageFault) {
    EvaluationScene t;
    std::vector<std::int64_t> pages;
    for (int i = 0; i < 25; ++i) pages.push_back(t.page("page" + std::to_string(i), 0.5 * i, i == 24 ? 20 : 0.1));
    t.follow(t.attempt("a", pages[3], -2.5));
    t.latest(pages.back());
    // Nothing else of the tick writes first.
    RuntimeProbe::lastRawCleanupField(t.state) = at(12.4);
    RuntimeProbe::lastRetentionField(t.state) = at(12.4);
    t.clock->advance(at(12.4) - t.clock->now());
    t.executor.drain();
    const std::size_t publications = t.published().size();
    {
        FaultVfs::Scope faults(FaultVfs::Arming{FaultVfs::Operation::write, SQLITE_IOERR_WRITE, 0, {}});
        t.run(RuntimeProbe::tick(t.runtime));
    }
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    EXPECT_FALSE(t.request().has_value());
    EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
    ASSERT_EQ(t.published().size(), publications + 1) << "only the fault's own publication";
    EXPECT_TRUE(t.published().back().failure.has_value());
}

TEST(EvaluationsTest, AGapOnTheFirstContextWithoutAnAttemptDropsItWithoutABoundary) {
    EvaluationScene t;
    const std::int64_t frame = t.gap(0, ruvuzavoreduvoz::GapCause::sleep, 10);
    // The latest observation itself is clean, so that an evaluation falls due.
    LocalStore::Observation latest = *t.store->observation(frame);
    latest.gaps.clear();
    RuntimeProbe::latest(t.state) = latest;
    const std::int64_t epoch = RuntimeProbe::epoch(t.state);
    t.tickAt(5);
    EXPECT_FALSE(t.request().has_value());
    EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch);
    EXPECT_EQ(RuntimeProbe::lastEvaluation(t.state), at(5));
}

// The deadline lies 30 s after the capture, not after the tick that began the request.
TEST(EvaluationsTest, ARequestExpiresThirtySecondsAfterItsCaptureAndIsLoggedAsATimeout) {
    EvaluationScene t;
    const std::int64_t frame = t.material(0, "report", 40);
    t.latest(frame);
    RuntimeProbe::failure(t.state) = "an earlier failure";
    t.tickAt(20);
    ASSERT_TRUE(t.request().has_value());
    const Platform::Uuid id = t.request()->id;

    t.clock->advance(9.5);
    t.executor.drain();
    EXPECT_TRUE(t.request().has_value()) << "still current at 12:00:29.5";
    EXPECT_FALSE(std::filesystem::exists(t.logFile()));

    t.clock->advance(0.5);
    t.executor.drain();
    EXPECT_FALSE(t.request().has_value()) << "expired at 12:00:30";
    EXPECT_FALSE(RuntimeProbe::failure(t.state).has_value());
    const std::vector<nlohmann::json> lines = t.logLines();
    ASSERT_EQ(lines.size(), 1U);
    const nlohmann::json& line = lines.front();
    EXPECT_EQ(line.at("operation"), "focus");
    EXPECT_EQ(line.at("requestID"), id.text());
    EXPECT_EQ(line.at("requestID").get<std::string>().find_first_of("abcdef"), std::string::npos) << "upper case";
    EXPECT_EQ(line.at("cause"), "timeout");
    EXPECT_EQ(line.at("identities"), nlohmann::json::parse(R"([{"domain":"Intelligence.ModelError","code":2}])"));
    EXPECT_EQ(line.at("counts"), nlohmann::json::object());
    const auto& conversation = RuntimeProbe::evaluations(t.state).execution;
    ASSERT_TRUE(conversation.has_value()) << "kept for the next conversation to wait for";
    EXPECT_TRUE(conversation->second.isDone()) << "cancelled";
}

TEST(EvaluationsTest, ARequestEndedEarlierNeverReachesItsExpiry) {
    EvaluationScene t;
    const std::int64_t frame = t.material(0, "report", 40);
    t.latest(frame);
    t.tickAt(20);
    ASSERT_TRUE(t.request().has_value());
    const std::optional<Platform::Task<void>> watcher = RuntimeProbe::evaluations(t.state).expiration;
    ASSERT_TRUE(watcher.has_value());

    t.clock->advance(2);
    t.run(RuntimeProbe::hardBoundary(t.runtime, at(22)));
    EXPECT_FALSE(t.request().has_value());
    EXPECT_TRUE(watcher->isDone()) << "the watcher is cancelled with its request";

    RuntimeProbe::failure(t.state) = "kept";
    t.clock->advance(60);
    t.executor.drain();
    EXPECT_FALSE(std::filesystem::exists(t.logFile()));
    EXPECT_EQ(RuntimeProbe::failure(t.state), "kept");
}

// Frames of slowly walked windows stay valid longer than a request may run: a request that would be
// born expired is not made and not logged, but the attempt still counts.
TEST(EvaluationsTest, ARequestWhoseDeadlineHasPassedIsNotMade) {
    EvaluationScene t;
    const std::int64_t frame = t.material(0, "report", 40);
    t.latest(frame);
    for (const double offset : {30.0, 31.0}) {
        SCOPED_TRACE(offset);
        RuntimeProbe::lastEvaluationField(t.state) = Instant::distantPast();
        t.tickAt(offset);
        EXPECT_FALSE(t.request().has_value());
        EXPECT_EQ(RuntimeProbe::lastEvaluation(t.state), at(offset));
    }
    t.clock->advance(60);
    t.executor.drain();
    EXPECT_FALSE(std::filesystem::exists(t.logFile()));
}

TEST(EvaluationsTest, ExpiryEndsTheRequestEvenWhenTheLogCannotBeWritten) {
    EvaluationScene t;
    // The log's folder cannot be made: a regular file stands in its place.
    std::ofstream(t.directory / "ModelErrors") << "not a folder";
    const std::int64_t first = t.material(0, "report", 40);
    t.latest(first);
    RuntimeProbe::failure(t.state) = "an earlier failure";
    t.tickAt(20);
    ASSERT_TRUE(t.request().has_value());
    t.clock->advance(10);
    t.executor.drain();
    EXPECT_FALSE(t.request().has_value());
    EXPECT_FALSE(RuntimeProbe::failure(t.state).has_value());
    EXPECT_FALSE(RuntimeProbe::storeFailed(t.state));
    EXPECT_TRUE(std::filesystem::is_regular_file(t.directory / "ModelErrors"));

    // The runtime goes on: the next due tick makes the next request.
    const std::int64_t second = t.material(45, "notes", 40);
    t.latest(second);
    t.tickAt(55);
    ASSERT_TRUE(t.request().has_value());
    EXPECT_EQ(t.request()->input.contexts.front().frameID, second);
}

TEST(EvaluationsTest, AFailedStoreReadIsAStorageFaultWithoutARequest) {
    EvaluationScene t;
    const std::int64_t frame = t.material(0, "report", 40);
    t.latest(frame);
    // Nothing else of the tick touches the store first.
    RuntimeProbe::lastRawCleanupField(t.state) = at(10);
    RuntimeProbe::lastRetentionField(t.state) = at(10);
    t.clock->advance(at(10) - t.clock->now());
    t.executor.drain();
    const std::size_t publications = t.published().size();
    {
        FaultVfs::Scope faults(FaultVfs::Arming{FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}});
        t.run(RuntimeProbe::tick(t.runtime));
    }
    EXPECT_TRUE(RuntimeProbe::storeFailed(t.state));
    EXPECT_FALSE(t.request().has_value());
    ASSERT_TRUE(RuntimeProbe::failure(t.state).has_value());
    // Only the fault's own publication, with its failure.
    ASSERT_EQ(t.published().size(), publications + 1);
    EXPECT_EQ(t.published().back().failure, RuntimeProbe::failure(t.state));
}

}  // namespace
}  // namespace Runtime::Testing
