#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::Assessment;
using Domain::TimeRange;
using Platform::Instant;

std::size_t count(const StatementLog& log, std::string_view prefix) {
    std::size_t n = 0;
    for (const std::string& sql : log.statements()) n += sql.starts_with(prefix);
    return n;
}

// Two documents recorded through the store: "report" frames at 0, 3 and 6 s, "notes" at 9 s.
class StoreAssessmentsTest : public ::testing::Test, protected FocusFixture {
protected:
    StoreAssessmentsTest() {
        for (int i = 0; i < 3; ++i) report.push_back(material(3.0 * i, "part " + std::to_string(i)));
        notes = material(9, "notes", 3, "/home/user/notes.txt");
    }

    Assessment::Check check(std::int64_t frame, double confidence = 0.9) {
        return {.context = contextOf(frame).recorded(), .confidence = confidence};
    }

    std::int64_t rows(const std::string& sql) { return db().rows(sql).front().integer("n"); }
    std::optional<double> column(const std::string& id, const std::string& name) {
        const auto found = db().rows("SELECT " + name + " AS v FROM assessments WHERE id=?", {SQLValue::text(id)});
        if (found.empty() || !found.front().value("v")->asReal()) return std::nullopt;
        return found.front().number("v");
    }

    std::vector<std::int64_t> report;
    std::int64_t notes = 0;
};

TEST_F(StoreAssessmentsTest, SaveRefusesAttemptsThatBreakARuleAndWritesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        std::function<void(Assessment&)> change;
    };
    const std::vector<Case> cases = {
        {"unknown demand", [](Assessment& a) { a.cognition.demand = Domain::Cognition::Demand::unknown; }},
        {"weak cognition", [](Assessment& a) { a.cognition.confidence = 0.749; }},
        {"no checks", [](Assessment& a) { a.checks.clear(); }},
        {"check with a gap", [](Assessment& a) { a.checks.front().context.gap = "noEvidence"; }},
        {"check without task", [](Assessment& a) { a.checks.front().context.taskID.reset(); }},
        {"weak check", [](Assessment& a) { a.checks.front().confidence = 0.749; }},
        {"NaN check", [nan](Assessment& a) { a.checks.front().confidence = nan; }},
        {"unrelated without departure",
         [](Assessment& a) {
             a.closure = Assessment::Closure::unrelated;
             a.departureConfidence = 0.9;
         }},
        {"unrelated with NaN departure confidence",
         [&, nan](Assessment& a) {
             a.closure = Assessment::Closure::unrelated;
             a.departure = contextOf(notes).recorded();
             a.departureConfidence = nan;
         }},
        {"stale check", [](Assessment& a) { a.checks.front().context.revision += 1; }},
        {"stale departure",
         [&](Assessment& a) {
             a.departure = contextOf(notes).recorded();
             a.departure->materialID = "changed";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assessment attempt = this->attempt("a", report[0], 0);
        c.change(attempt);
        StatementLog log;
        try {
            store->saveAssessment(attempt);
            ADD_FAILURE() << "saved";
        } catch (const AssessmentError& error) {
            EXPECT_EQ(error, AssessmentError::invalidEvidence());
            EXPECT_EQ(error.domain(), "LocalStore.AssessmentError");
            EXPECT_EQ(error.code(), 0);
        }
        EXPECT_EQ(count(log, "BEGIN IMMEDIATE"), 0u);
        EXPECT_EQ(count(log, "SELECT id,payload FROM assessments"), 0u) << "refused before reading the row";
        EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM assessments"), 0);
    }
}

TEST_F(StoreAssessmentsTest, ConfidencesAtTheEndsOfTheRangeAreAccepted) {
    for (const double confidence : {0.75, 1.0}) {
        Assessment attempt = this->attempt("a" + std::to_string(confidence), report[0], 0);
        attempt.cognition.confidence = confidence;
        attempt.checks.push_back(check(report[1], confidence));
        attempt.closure = Assessment::Closure::unrelated;
        attempt.closedAt = at(9);
        attempt.departure = contextOf(notes).recorded();
        attempt.departureConfidence = confidence;
        EXPECT_NO_THROW(store->saveAssessment(attempt)) << confidence;
        EXPECT_EQ(store->assessment(attempt.id), attempt);
    }
}

TEST_F(StoreAssessmentsTest, AnEqualAttemptIsWrittenOnceAndARewriteKeepsTheFirstStartAndDropsTheSettledResult) {
    Assessment attempt = this->attempt("a", report[0], 0);
    store->saveAssessment(attempt);
    {
        StatementLog log;
        store->saveAssessment(attempt);
        EXPECT_EQ(count(log, "BEGIN IMMEDIATE"), 0u);
        EXPECT_EQ(count(log, "INSERT INTO assessments"), 0u);
    }
    db().rows("INSERT INTO assessment_results(id,payload) VALUES('a',x'7b7d')");

    attempt.startedAt = at(2);
    attempt.checks.push_back(check(report[1]));
    store->saveAssessment(attempt);
    EXPECT_EQ(column("a", "start"), at(0).unixSeconds()) << "the row keeps its first start";
    EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM assessment_results"), 0);
    EXPECT_EQ(store->assessment("a"), attempt);
    EXPECT_EQ(column("a", "end"), std::nullopt);

    attempt.closedAt = at(8);
    attempt.closure = Assessment::Closure::gap;
    store->saveAssessment(attempt);
    EXPECT_EQ(column("a", "end"), at(8).unixSeconds());
}

TEST_F(StoreAssessmentsTest, RangesSelectOverlappingAttemptsInStartAndIdOrder) {
    const auto closedAttempt = [&](const std::string& id, double start, std::optional<double> end) {
        Assessment attempt = this->attempt(id, report[0], start);
        if (end) {
            attempt.closedAt = at(*end);
            attempt.closure = Assessment::Closure::gap;
        }
        store->saveAssessment(attempt);
    };
    closedAttempt("endsAtStart", 0, 10);
    closedAttempt("startsAtEnd", 20, 30);
    closedAttempt("b", 5, 15);
    closedAttempt("a", 5, 12);
    closedAttempt("open", 1, std::nullopt);
    std::vector<std::string> ids;
    for (const Assessment& attempt : store->assessments(TimeRange(at(10), at(20)))) ids.push_back(attempt.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"open", "a", "b"}));
}

TEST_F(StoreAssessmentsTest, RowsAreDecodedThroughTheCacheUntilTheirPayloadChanges) {
    Assessment attempt = this->attempt("a", report[0], 0);
    store->saveAssessment(attempt);
    ASSERT_EQ(store->assessment("a"), attempt);
    EXPECT_EQ(StoreProbe::cachedAssessments(*store), 1);

    Assessment changed = attempt;
    changed.policyVersion = 7;
    const std::string payload = Platform::Json::dump(changed.toJson());
    db().rows("UPDATE assessments SET payload=? WHERE id='a'",
              {SQLValue::blob(Platform::Bytes(payload.begin(), payload.end()))});
    EXPECT_EQ(store->assessment("a"), changed) << "different bytes are decoded again";

    db().rows("INSERT INTO assessments(id,start,end,payload) VALUES(x'05',0,NULL,x'7b7d')");
    try {
        store->assessments(TimeRange(Instant::fromUnix(-1), Instant::fromUnix(1)));
        ADD_FAILURE() << "read a row without identity";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 1);
        EXPECT_EQ(error.sqliteMessage(), "Assessment row has no identity");
        EXPECT_EQ(error.extendedCode(), std::nullopt);
    }
}

TEST_F(StoreAssessmentsTest, CloseAssessmentsClosesOnlyOpenAttemptsNeverBeforeTheirStart) {
    Assessment early = this->attempt("early", report[0], 0);
    Assessment late = this->attempt("late", report[0], 50);
    Assessment closed = this->attempt("closed", report[0], 0);
    closed.closedAt = at(4);
    closed.closure = Assessment::Closure::shallow;
    for (const Assessment& attempt : {early, late, closed}) store->saveAssessment(attempt);

    store->closeAssessments(at(20));
    EXPECT_EQ(store->assessment("early")->closedAt, at(20));
    EXPECT_EQ(store->assessment("early")->closure, Assessment::Closure::gap);
    EXPECT_EQ(store->assessment("late")->closedAt, at(50));
    EXPECT_EQ(column("late", "end"), at(50).unixSeconds());
    EXPECT_EQ(store->assessment("closed"), closed);
}

class StoreQualifyTest : public ::testing::Test, protected FocusFixture {};

TEST_F(StoreQualifyTest, QualifyConfirmsOnlyAQualifyingAttemptOnce) {
    // One report frame valid for 31 minutes, then a notes frame.
    const std::int64_t long_ = material(0, "long", 1860);
    const std::int64_t other = material(1860, "other", 3, "/home/user/notes.txt");
    Assessment attempt = this->attempt("a", long_, 0);
    attempt.checks.push_back({.context = contextOf(other).recorded(), .confidence = 0.8});
    attempt.checks.push_back({.context = contextOf(long_).recorded(), .confidence = 0.8});
    store->saveAssessment(attempt);
    Assessment shortAttempt = this->attempt("short", other, 1860);
    store->saveAssessment(shortAttempt);

    for (const auto& [id, instant] : {std::pair{std::string("unknown"), 1900.0}, {"short", 1863.0}, {"a", 60.0}}) {
        StatementLog log;
        EXPECT_EQ(store->qualify(id, at(instant), std::nullopt), std::nullopt) << id;
        EXPECT_EQ(count(log, "INSERT INTO assessments"), 0u) << id;
    }

    const std::optional<Domain::DeepWork> work = store->qualify("a", at(1850), std::nullopt);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->id, "a");
    EXPECT_EQ(work->sessionID, "a");
    EXPECT_EQ(work->range, TimeRange(at(0), at(1850)));
    std::vector<std::string> tasks{*contextOf(long_).taskID, *contextOf(other).taskID};
    std::sort(tasks.begin(), tasks.end());
    EXPECT_EQ(work->taskIDs, tasks);
    EXPECT_EQ(store->assessment("a")->qualifiedAt, at(1850));

    StatementLog log;
    EXPECT_EQ(store->qualify("a", at(1855), at(1855)), std::nullopt) << "already qualified";
    EXPECT_EQ(count(log, "INSERT INTO assessments"), 0u);
}

TEST_F(StoreQualifyTest, AConfirmationInstantIsStoredAsTheQualification) {
    const std::int64_t long_ = material(0, "long", 1860);
    store->saveAssessment(this->attempt("a", long_, 0));
    ASSERT_TRUE(store->qualify("a", at(1850), at(1849)));
    EXPECT_EQ(store->assessment("a")->qualifiedAt, at(1849));
}

TEST_F(StoreQualifyTest, AReProjectedFrameInvalidatesTheAttemptsThatCheckedItsEarlierRevision) {
    const std::int64_t anchor = material(0, "anchor");
    const std::int64_t waiting = pending(5);
    Assessment attempt = this->attempt("a", anchor, 0);
    Domain::FocusInput::Context earlier = contextOf(waiting).recorded();
    ASSERT_EQ(earlier.revision, 0);
    earlier.taskID = contextOf(anchor).taskID;
    attempt.checks.push_back({.context = earlier, .confidence = 0.9});
    StoreProbe::writeAssessment(*store, attempt);
    Assessment invalidated = this->attempt("gone", anchor, 0);
    invalidated.invalidatedAt = at(1);
    invalidated.closedAt = at(1);
    invalidated.checks.push_back({.context = earlier, .confidence = 0.9});
    StoreProbe::writeAssessment(*store, invalidated);
    Assessment later = this->attempt("later", anchor, 7);
    later.checks.push_back({.context = earlier, .confidence = 0.9});
    StoreProbe::writeAssessment(*store, later);

    const Store::CaptureParse::Parsed parse = handledParse();
    store->resolve(waiting, parse.context, parse.tree, parse.result, parse.manifest);

    const Assessment stored = *store->assessment("a");
    EXPECT_EQ(stored.invalidatedAt, at(5));
    EXPECT_EQ(stored.closedAt, at(5));
    EXPECT_EQ(stored.closure, Assessment::Closure::gap);
    EXPECT_EQ(store->assessment("later")->closedAt, at(7)) << "never closed before its start";
    EXPECT_EQ(store->assessment("later")->invalidatedAt, at(5));
    EXPECT_EQ(store->assessment("gone"), invalidated) << "an invalidated attempt is left alone";
}

}  // namespace
}  // namespace LocalStore
