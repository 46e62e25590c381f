#include "LocalStore/Focus/FocusProofs.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "LocalStore/Focus/Settled.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::Assessment;
using Domain::Evaluation;
using Domain::FocusEnding;
using ruvuzavoreduvoz::GapCause;

// Report frames at 0, 3 and 6 s, each valid 3 s, and an attempt on them closed at 9 s.
class EndingScene : public FocusFixture {
public:
    EndingScene() {
        for (int i = 0; i < 3; ++i) report.push_back(material(3.0 * i, "part " + std::to_string(i)));
        closed = attempt("a", report[0], 0);
        closed.closedAt = at(9);
        closed.closure = Assessment::Closure::gap;
    }

    std::unordered_map<std::string, FocusEnding> endings(const Assessment& attempt, double through) {
        return proofs().endings({proofs().evaluation(attempt, at(through))}, at(through));
    }
    std::optional<FocusEnding> ending(const Assessment& attempt, double through) {
        const auto found = endings(attempt, through);
        const auto it = found.find(attempt.id);
        return it == found.end() ? std::nullopt : std::optional<FocusEnding>(it->second);
    }

    std::vector<std::int64_t> report;
    Assessment closed;
};

class FocusEndingsTest : public ::testing::Test, public EndingScene {};

TEST_F(FocusEndingsTest, TheFramesAfterTheProofDecideHowTheAttemptEnded) {
    struct Case {
        std::string name;
        // Records the frames after the proof; answers the expected ending.
        std::function<std::optional<FocusEnding>(EndingScene&)> frames;
        double through = 100;
    };
    const std::vector<Case> cases = {
        {"no frames in a window over 15 s", [](EndingScene&) { return FocusEnding::away(at(9)); }},
        {"no frames in a window of 15 s", [](EndingScene&) { return std::nullopt; }, 24},
        {"another task",
         [](EndingScene& t) {
             const std::int64_t notes = t.material(12, "notes", 3, "/home/user/notes.txt");
             return FocusEnding::switched(t.contextOf(notes));
         }},
        {"a gap that does not bridge, however soon",
         [](EndingScene& t) {
             t.gap(9.5, GapCause::lock);
             return FocusEnding::away(at(9.5));
         }},
        {"a bridgeable run of 15.5 s",
         [](EndingScene& t) {
             t.gap(12, GapCause::readFailure, 8);
             t.gap(20, GapCause::readFailure, 8);
             t.gap(27.5, GapCause::readFailure, 8);
             return FocusEnding::away(at(12));
         }},
        {"a bridgeable run of exactly 15 s, then the same task",
         [](EndingScene& t) {
             t.gap(12, GapCause::noForeground, 15);
             t.material(27, "part 3");
             return std::nullopt;
         }},
        {"a brief gap of 10 s, then the same task",
         [](EndingScene& t) {
             t.gap(12, GapCause::excluded, 10);
             t.material(22, "part 3");
             return std::nullopt;
         }},
        {"a pending frame of the anchor's application",
         [](EndingScene& t) {
             t.pending(12);
             return std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh store with the same three frames.
        EndingScene t;
        const std::optional<FocusEnding> expected = c.frames(t);
        EXPECT_EQ(t.ending(t.closed, c.through), expected);
        EXPECT_EQ(FocusProofsProbe::hasEnding(t.proofs(), "a"), expected.has_value()) << "only decided endings cached";
    }
}

TEST_F(FocusEndingsTest, OnlyClosedUnconfirmedDemandingAttemptsThatDidNotMoveOnGetAnEnding) {
    const auto variant = [&](const std::string& id, const std::function<void(Assessment&)>& change) {
        Assessment attempt = closed;
        attempt.id = id;
        change(attempt);
        return attempt;
    };
    const std::vector<Assessment> attempts = {
        variant("open", [](Assessment& a) { a.closedAt.reset(); }),
        variant("qualified", [](Assessment& a) { a.qualifiedAt = at(8); }),
        variant("invalidated", [](Assessment& a) { a.invalidatedAt = at(8); }),
        variant("shallow", [](Assessment& a) { a.cognition.demand = Domain::Cognition::Demand::shallow; }),
        variant("unrelated", [](Assessment& a) { a.closure = Assessment::Closure::unrelated; }),
        variant("shallowClosure", [](Assessment& a) { a.closure = Assessment::Closure::shallow; }),
    };
    std::vector<Evaluation> evaluations;
    for (const Assessment& attempt : attempts) evaluations.push_back(proofs().evaluation(attempt, at(100)));
    const auto found = proofs().endings(evaluations, at(100));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at("shallowClosure"), FocusEnding::away(at(9)));
}

TEST_F(FocusEndingsTest, FourHundredContinuingFramesDecideNothingAndCacheNothing) {
    for (int i = 0; i < 400; ++i) material(9 + 0.5 * i, "part " + std::to_string(3 + i), 0.5);
    Assessment attempt = closed;
    attempt.closedAt = at(9);
    EXPECT_EQ(ending(attempt, 3000), std::nullopt);
    EXPECT_FALSE(FocusProofsProbe::hasEnding(proofs(), "a"));
}

TEST_F(FocusEndingsTest, ACachedEndingServesOnlyTheSameProofAndCloseAndForgetsChangedWindows) {
    const std::int64_t notes = material(12, "notes", 3, "/home/user/notes.txt");
    ASSERT_EQ(ending(closed, 100), FocusEnding::switched(contextOf(notes)));
    {
        StatementLog log;
        EXPECT_EQ(ending(closed, 100), FocusEnding::switched(contextOf(notes)));
        for (const std::string& sql : log.statements()) EXPECT_FALSE(sql.starts_with("SELECT o.id,o.at,o.gaps")) << sql;
    }
    // A later close is examined again.
    Assessment later = closed;
    later.closedAt = at(14);
    material(9, "part 3", 6);
    EXPECT_NE(ending(later, 100), std::nullopt);

    // The window of the entry: from its proof's through (14) to its decision (100).
    FocusProofs::SettledEnding entry{.through = at(14), .closedAt = at(14), .decidedAt = at(100),
                                     .ending = FocusEnding::away(at(20))};
    FocusProofsProbe::addEnding(proofs(), "x", entry);
    proofs().invalidate({Invalidation::Parsed{.frame = 0, .at = at(100.001).unixSeconds()}});
    EXPECT_TRUE(FocusProofsProbe::hasEnding(proofs(), "x")) << "just after its decision";
    proofs().invalidate({Invalidation::Parsed{.frame = 0, .at = at(50).unixSeconds()}});
    EXPECT_FALSE(FocusProofsProbe::hasEnding(proofs(), "x"));
}

TEST_F(FocusEndingsTest, ASystemPromptFrameCountsAsAGapWithoutEvidence) {
    for (const double offset : {12.0, 20.0, 28.0}) {
        Capture::CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "Allow?")}, at(offset));
        batch.validThrough = batch.capturedAt + 8;
        batch.snapshot->appID = "com.apple.SecurityAgent";
        store->record(batch, std::nullopt);
    }
    EXPECT_EQ(ending(closed, 100), FocusEnding::away(at(12)));
}

// Settled results: written once, then served without the frames.
TEST_F(FocusEndingsTest, SettlingStoresTheProofAndEndingThatLaterEvaluationsAreServedFrom) {
    const std::int64_t notes = material(12, "notes", 3, "/home/user/notes.txt");
    StoreProbe::writeAssessment(*store, closed);
    proofs().settle(closed, at(100));
    const std::vector<SQLRow> rows = db().rows("SELECT payload FROM assessment_results WHERE id='a'");
    ASSERT_EQ(rows.size(), 1u);
    const Platform::Bytes bytes = rows.front().data("payload");
    const Settled settled = Platform::Json::decode<Settled>(
        Platform::Json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    EXPECT_EQ(settled.coverage, (std::vector<Domain::TimeRange>{{at(0), at(9)}}));
    EXPECT_EQ(settled.through, at(9));
    EXPECT_TRUE(settled.complete);
    EXPECT_EQ(settled.boundary, std::nullopt);
    EXPECT_EQ(settled.ending, Settled::Ending(Settled::Switched{contextOf(notes)}));
    EXPECT_EQ(settled.decidedAt, at(100)) << "the cached decision, not the switch's own instant";

    // Forget everything: the proof and the ending come from the row, without reading a frame.
    proofs().rollback();
    StatementLog log;
    const Evaluation evaluation = proofs().evaluation(closed, at(100));
    EXPECT_EQ(projections(log), 0u);
    EXPECT_EQ(evaluation.coverage(), settled.coverage);
    EXPECT_TRUE(evaluation.complete());
    EXPECT_EQ(FocusProofsProbe::memoHorizon(proofs(), "a"), at(9));
    EXPECT_EQ(proofs().endings({evaluation}, at(100)).at("a"), FocusEnding::switched(contextOf(notes)));
    for (const std::string& sql : log.statements()) EXPECT_FALSE(sql.starts_with("SELECT o.id,o.at,o.gaps")) << sql;

    // A rewrite of the attempt drops its settled result.
    Assessment rewritten = closed;
    rewritten.closedAt = at(8);
    StoreProbe::writeAssessment(*store, rewritten);
    EXPECT_TRUE(db().rows("SELECT id FROM assessment_results").empty());
}

TEST_F(FocusEndingsTest, PrimeLoadsWhatTheMemoAndTheEndingCacheLack) {
    const auto store_ = [&](const std::string& id, const std::string& json) {
        db().rows("INSERT OR REPLACE INTO assessment_results(id,payload) VALUES(?,?)",
                  {SQLValue::text(id), SQLValue::blob(Platform::Bytes(json.begin(), json.end()))});
    };
    Assessment noDecision = closed;
    noDecision.id = "noDecision";
    store_("noDecision", R"({"complete":true,"coverage":[],"through":10,"ending":{"away":{"at":5}}})");
    Assessment odd = closed;
    odd.id = "odd";
    store_("odd", R"({"boundary":"elsewhere","complete":false,"coverage":[],"through":10,"extra":1})");
    proofs().evaluations({noDecision, odd}, at(100), true);
    EXPECT_TRUE(FocusProofsProbe::settledWithoutEnding(proofs(), "noDecision"));
    EXPECT_FALSE(FocusProofsProbe::hasEnding(proofs(), "noDecision"));
    EXPECT_TRUE(FocusProofsProbe::settledWithoutEnding(proofs(), "odd"));
    const Evaluation oddEvaluation = proofs().evaluations({odd}, at(100), true).front();
    EXPECT_EQ(oddEvaluation.boundary(), std::nullopt) << "an unknown boundary text loads as none";
    EXPECT_FALSE(oddEvaluation.complete());

    // A memoised attempt whose ending is neither cached nor marked loads only its ending.
    Assessment memoised = closed;
    memoised.id = "memoised";
    const Evaluation proved = proofs().evaluation(memoised, at(100));
    store_("memoised", R"({"complete":false,"coverage":[],"through":3,"decidedAt":50,"ending":{"away":{"at":40}}})");
    proofs().endings({proved}, at(100));
    EXPECT_TRUE(FocusProofsProbe::hasEnding(proofs(), "memoised"));
    EXPECT_EQ(proofs().evaluation(memoised, at(100)), proved) << "its memo entry is not replaced";

    Assessment broken = closed;
    broken.id = "broken";
    store_("broken", R"({"complete":true,"coverage":[],"through":10,"ending":{"away":{"at":5},"switched":{}}})");
    EXPECT_ANY_THROW(proofs().evaluation(broken, at(100)));
}

TEST(SettledJson, HasSortedMembersAndOneMemberEndings) {
    Settled bare{.coverage = {{Platform::Instant(1), Platform::Instant(2)}}, .through = Platform::Instant(2),
                 .complete = true};
    EXPECT_EQ(Platform::Json::dump(bare.toJson()), R"({"complete":true,"coverage":[{"end":2.0,"start":1.0}],"through":2.0})");

    Settled away = bare;
    away.boundary = "coverage";
    away.ending = Settled::Away{Platform::Instant(5)};
    away.decidedAt = Platform::Instant(6);
    const nlohmann::json json = away.toJson();
    EXPECT_EQ(json.at("ending"), nlohmann::json::parse(R"({"away":{"at":5.0}})"));
    EXPECT_EQ(Platform::Json::decode<Settled>(json), away);

    Settled switched = bare;
    switched.ending = Settled::Switched{Domain::FocusInput::Context{}};
    const nlohmann::json switchedJson = switched.toJson();
    ASSERT_TRUE(switchedJson.at("ending").contains("switched"));
    EXPECT_TRUE(switchedJson.at("ending").at("switched").contains("_0"));
    EXPECT_EQ(Platform::Json::decode<Settled>(switchedJson), switched);

    for (const char* text : {R"({"complete":true,"coverage":[],"through":1,"ending":{}})",
                             R"({"complete":true,"coverage":[],"through":1,"ending":{"away":{"at":1},"switched":{"_0":{}}}})",
                             R"({"coverage":[],"through":1})"}) {
        EXPECT_ANY_THROW(Platform::Json::decode<Settled>(nlohmann::json::parse(text))) << text;
    }
}

}  // namespace
}  // namespace LocalStore
