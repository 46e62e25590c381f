#include "LocalStore/Focus/FocusProofs.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "Platform/Foundation/AppIdentifiers.hpp"

#include <gtest/gtest.h>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::Assessment;
using Domain::Evaluation;
using Domain::TimeRange;
using ruvuzavoreduvoz::GapCause;

// One recorded frame of a scenario, `offset` seconds after the test's instant.
struct Step {
    enum class Kind {
        material,       // the attempt's document
        other,          // another document
        pending,        // the attempt's document, not parsed yet
        gap,            // a capture gap with `cause`
        noTask,         // a frame of no task
        prompt,         // the system's authentication prompt
        media,          // the attempt's document with a video player, no playback start
        playback,       // the same with playback from `playbackStart` up to the capture
        estimated,      // the same with an estimated start
    };
    Kind kind;
    double offset;
    double valid = 3;
    std::optional<GapCause> cause = std::nullopt;
    double playbackStart = 0;
};

Step material(double offset, double valid = 3) { return {Step::Kind::material, offset, valid}; }

class CoverageScenario : public FocusFixture {
public:
    std::int64_t anchor = 0;
    std::int64_t other = 0;

    void record(const std::vector<Step>& steps) {
        int n = 0;
        for (const Step& step : steps) {
            const std::string body = "part " + std::to_string(n++);
            switch (step.kind) {
                case Step::Kind::material: {
                    const std::int64_t frame = FocusFixture::material(step.offset, body, step.valid);
                    if (!anchor) anchor = frame;
                    break;
                }
                case Step::Kind::other:
                    other = FocusFixture::material(step.offset, body, step.valid, "/home/user/other.txt");
                    break;
                case Step::Kind::pending:
                    FocusFixture::pending(step.offset, step.valid);
                    break;
                case Step::Kind::gap:
                    FocusFixture::gap(step.offset, step.cause, step.valid);
                    break;
                case Step::Kind::noTask:
                    FocusFixture::gap(step.offset, std::nullopt, step.valid);
                    break;
                case Step::Kind::prompt: {
                    Capture::CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "Password")}, at(step.offset));
                    batch.validThrough = batch.capturedAt + step.valid;
                    batch.snapshot->appID = std::string(Platform::AppIdentifiers::securityAgent);
                    store->record(batch, Store::CaptureParse{handledParse()});
                    break;
                }
                case Step::Kind::media:
                case Step::Kind::playback:
                case Step::Kind::estimated: {
                    Capture::CaptureBatch batch = videoBatch(
                        step.offset, step.valid,
                        step.kind == Step::Kind::media ? std::nullopt : std::optional<double>(step.playbackStart));
                    if (step.kind == Step::Kind::estimated) batch.playbackEstimated = true;
                    const std::int64_t frame =
                        store->record(batch, Store::CaptureParse{handledParse()}).receipt.frameID;
                    if (step.kind == Step::Kind::media && !anchor) anchor = frame;
                    break;
                }
            }
        }
    }

    // An attempt on the document, started at 0 s.
    Assessment attempt() { return FocusFixture::attempt("a", anchor, 0); }
};

struct CoverageProofExpected {
    std::vector<std::pair<double, double>> coverage;
    double through;
    bool complete;
    std::optional<Evaluation::Boundary> boundary;
};

void expectProof(const Evaluation& proof, const CoverageProofExpected& expected) {
    std::vector<TimeRange> coverage;
    for (const auto& [start, end] : expected.coverage) coverage.emplace_back(at(start), at(end));
    EXPECT_EQ(proof.coverage(), coverage);
    EXPECT_EQ(proof.through(), at(expected.through));
    EXPECT_EQ(proof.complete(), expected.complete);
    EXPECT_EQ(proof.boundary(), expected.boundary);
}

constexpr auto coverage = Evaluation::Boundary::coverage;

TEST(CoverageProof, FollowsTheFramesFromTheStart) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double through;
        CoverageProofExpected expected;
    };
    const std::vector<Case> cases = {
        {"no frames, asked through the start", {}, 0, {{}, 0, true, std::nullopt}},
        {"no frames, asked past the start", {}, 10, {{}, 0, false, coverage}},
        {"a first frame two microseconds late", {material(0.000002)}, 10, {{}, 0, false, coverage}},
        {"a first frame half a microsecond late", {material(0.0000005)}, 3.0000005,
         {{{0.0000005, 3.0000005}}, 3.0000005, true, std::nullopt}},
        {"a frame from before the start counts from it", {material(-2, 5)}, 3, {{{0, 3}}, 3, true, std::nullopt}},
        {"reaching the instant exactly", {material(0), material(3)}, 6, {{{0, 6}}, 6, true, std::nullopt}},
        {"stopping at the instant inside a frame", {material(0), material(3)}, 4, {{{0, 4}}, 4, true, std::nullopt}},
        {"running out of frames", {material(0), material(3)}, 10, {{{0, 6}}, 6, false, coverage}},
        {"a hole", {material(0), material(4)}, 10, {{{0, 3}}, 3, false, coverage}},
        {"a hole inside a bridge",
         {material(0), {Step::Kind::gap, 3, 1, GapCause::readFailure}, material(5, 5)},
         10,
         {{{0, 3}, {5, 10}}, 10, true, std::nullopt}},
        {"another gap cause", {material(0), {Step::Kind::gap, 3, 3, GapCause::sleep}, material(6)}, 10,
         {{{0, 3}}, 3, false, coverage}},
        {"another task's material",
         {material(0), {Step::Kind::other, 3}, material(6)},
         10,
         {{{0, 3}}, 3, false, Evaluation::Boundary::material}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverageScenario scenario;
        scenario.record(c.steps);
        Assessment attempt = scenario.anchor ? scenario.attempt() : Assessment({.id = "a", .startedAt = at(0)});
        expectProof(scenario.proofs().projectEvaluation(attempt, at(c.through)), c.expected);
    }
}

TEST(CoverageProof, BridgesFramesThatCannotBreakTheAttemptForFifteenSecondsAndAMicrosecond) {
    struct Bridge {
        const char* name;
        Step step;
    };
    const std::vector<Bridge> bridges = {
        {"read failure", {Step::Kind::gap, 3, 30, GapCause::readFailure}},
        {"no foreground", {Step::Kind::gap, 3, 30, GapCause::noForeground}},
        {"excluded", {Step::Kind::gap, 3, 30, GapCause::excluded}},
        {"no task", {Step::Kind::noTask, 3, 30}},
        {"pending", {Step::Kind::pending, 3, 30}},
        {"no evidence", {Step::Kind::prompt, 3, 30}},
    };
    for (const Bridge& bridge : bridges) {
        SCOPED_TRACE(bridge.name);
        {
            CoverageScenario scenario;
            scenario.record({material(0), bridge.step, material(18.000001, 10)});
            expectProof(scenario.proofs().projectEvaluation(scenario.attempt(), at(25)),
                        {{{0, 3}, {18.000001, 25}}, 25, true, std::nullopt});
        }
        {
            CoverageScenario scenario;
            scenario.record({material(0), bridge.step, material(18.000002, 10)});
            expectProof(scenario.proofs().projectEvaluation(scenario.attempt(), at(25)), {{{0, 3}}, 3, false, coverage});
        }
    }
}

TEST(CoverageProof, AnotherTasksMaterialThatTheAttemptCheckedIsCovered) {
    CoverageScenario scenario;
    scenario.record({material(0), {Step::Kind::other, 3}});
    Assessment attempt = scenario.attempt();
    attempt.checks.push_back({.context = scenario.contextOf(scenario.other).recorded(), .confidence = 0.8});
    expectProof(scenario.proofs().projectEvaluation(attempt, at(6)), {{{0, 6}}, 6, true, std::nullopt});
}

TEST(CoverageProof, AMediaFrameIsCoveredOnlyByItsTasksRecordedPlayback) {
    const Step media{Step::Kind::media, 0, 6};
    struct Case {
        const char* name;
        std::vector<Step> playback;
        CoverageProofExpected expected;
    };
    const std::vector<Case> cases = {
        {"playback over the whole frame", {{Step::Kind::playback, 6, 3, std::nullopt, -1}},
         {{{0, 6}}, 6, true, std::nullopt}},
        {"no playback", {}, {{}, 0, false, coverage}},
        {"estimated playback", {{Step::Kind::estimated, 6, 3, std::nullopt, -1}}, {{}, 0, false, coverage}},
        {"playback from later on", {{Step::Kind::playback, 6, 3, std::nullopt, 2}}, {{}, 0, false, coverage}},
        {"playback that stops early", {{Step::Kind::playback, 4, 3, std::nullopt, -1}},
         {{{0, 4}}, 4, false, coverage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverageScenario scenario;
        std::vector<Step> steps{media};
        steps.insert(steps.end(), c.playback.begin(), c.playback.end());
        scenario.record(steps);
        expectProof(scenario.proofs().projectEvaluation(scenario.attempt(), at(6)), c.expected);
    }
}

}  // namespace
}  // namespace LocalStore
