#include "Runtime/CaptureTreeAdapter.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/CapturedWindows.hpp"
#include "Runtime/Support/RuntimeHarness.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using LocalStore::Testing::capturedAt;
using Parse = LocalStore::Store::CaptureParse;
using Platform::Instant;

// `count` static texts under one window.
std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> flatNodes(std::size_t count) {
    std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes;
    nodes.push_back(LocalStore::Testing::nodeOf("AXWindow", "Report"));
    while (nodes.size() < count) {
        auto text = LocalStore::Testing::nodeOf("AXStaticText", "line " + std::to_string(nodes.size()));
        text.depth = 1;
        nodes.push_back(text);
    }
    return nodes;
}

// A frame of a page with a playing video, captured at `at`, playing since `start`.
Capture::CaptureBatch playbackBatch(Instant at, Instant start) {
    Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(
        {LocalStore::Testing::nodeOf("AXGroup", ""), LocalStore::Testing::nodeOf("AXStaticText", "Clip")}, at);
    ruvuzavoreduvoz::Player page;
    page.state = ruvuzavoreduvoz::Player::State::playing;
    page.surface = ruvuzavoreduvoz::Player::Surface::page;
    page.root = 0;
    page.end = 2;
    page.identity = "video";
    page.position = ruvuzavoreduvoz::PlaybackPosition{.position = 10, .duration = 100, .paused = false};
    batch.snapshot->players = ruvuzavoreduvoz::PlayerInspection{.players = {page}, .incomplete = false};
    batch.playbackStart = start;
    return batch;
}

const semantic::testing::CapturedWindow& slackChannel() {
    static const semantic::testing::CapturedWindow window = semantic::testing::loadWindow("app-slack-channel");
    return window;
}

// A runtime that is running over a real store whose clock starts at the test's instant.
class IntakeTest : public ::testing::Test {
protected:
    RuntimeHarness harness{capturedAt};
    std::shared_ptr<Runtime> runtime = harness.makeRuntime();
    Runtime& state = RuntimeProbe::state(runtime);

    void SetUp() override {
        harness.run(harness.capture->start());
        RuntimeProbe::running(state) = true;
    }
    // Delivers the batch through the capture side and has the runtime receive it.
    void receive(const Capture::CaptureBatch& batch) {
        harness.capture->deliver(batch);
        harness.run(RuntimeProbe::receive(runtime, batch));
    }
    RuntimeSnapshot published() {
        auto taking = runtime->updates().next();
        std::optional<RuntimeSnapshot> snapshot = harness.run(std::move(taking));
        if (!snapshot) throw std::runtime_error("the updates stream ended");
        return *snapshot;
    }
    std::int64_t frameOf(const Capture::CaptureBatch& batch) {
        for (const auto& receipt : harness.capture->acknowledged()) {
            if (receipt.batchID == batch.id) return receipt.frameID;
        }
        throw std::runtime_error("the batch was not acknowledged");
    }
};

TEST_F(IntakeTest, ParseBuildsTheTreeAndRunsTheChainWithinTheRuntimeBudgets) {
    Capture::CaptureBatch batch = windowBatch(slackChannel(), capturedAt);
    const Parse parse = RuntimeProbe::parse(state, batch, 7);
    const auto* parsed = std::get_if<Parse::Parsed>(&parse.value);
    ASSERT_NE(parsed, nullptr);

    const semantic::SemanticTree tree =
        semantic::adaptCapturedAccessibilityTree(CaptureTreeAdapter::nodes(*batch.snapshot),
                                                 semantic::testing::runtimeTreeBudget)
            .tree;
    EXPECT_EQ(parsed->tree, tree);
    const semantic::ParseContext& context = parsed->context;
    EXPECT_EQ(context.frameID, 7);
    EXPECT_EQ(context.capturedAtUnixMS, 1000 * static_cast<std::int64_t>(capturedAt.unixSeconds()));
    EXPECT_EQ(context.utcOffsetMinutes, std::optional<std::int16_t>(60));
    EXPECT_EQ(context.localeHint, std::optional<std::string>("en_GB"));
    EXPECT_EQ(context.app, (semantic::AppIdentity{.platform = semantic::Platform::linux,
                                                   .appID = batch.snapshot->appID,
                                                   .executable = batch.snapshot->executable,
                                                   .displayName = batch.snapshot->appName,
                                                   .version = batch.snapshot->appVersion,
                                                   .browserURL = batch.snapshot->browserURL}));
    EXPECT_EQ(context.inputContentHash, tree.structuralFingerprint());

    const auto& registry = semantic::ParserRegistry::builtins();
    EXPECT_EQ(parsed->result, registry.parse(context, tree, semantic::testing::runtimeOutputBudget));
    ASSERT_TRUE(parsed->result.selectedParserID);
    ASSERT_TRUE(parsed->manifest);
    EXPECT_EQ(*parsed->manifest, registry.parser(*parsed->result.selectedParserID)->manifest());
}

TEST_F(IntakeTest, ParseCarriesNoManifestWhenNoParserIsSelected) {
    // An application no parser reads.
    Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(flatNodes(3));
    batch.snapshot->appID = "org.example.unknown";
    batch.snapshot->appName = "Unknown";
    batch.snapshot->executable = "unknown";
    const Parse parse = RuntimeProbe::parse(state, batch, 0);
    const auto* parsed = std::get_if<Parse::Parsed>(&parse.value);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->manifest.has_value(), parsed->result.selectedParserID.has_value());
}

TEST_F(IntakeTest, ParseFailsWithTheTreeBuildErrorOfTheBudget) {
    struct Case {
        const char* name;
        std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes;
        bool fails;
    };
    auto longText = flatNodes(1);
    for (char letter : std::string("abcdefghij")) {
        auto text = LocalStore::Testing::nodeOf("AXStaticText", std::string(60000, letter));
        text.depth = 1;
        longText.push_back(text);
    }
    auto manyClasses = flatNodes(1);
    for (int i = 0; i < 700; ++i) {
        auto group = LocalStore::Testing::nodeOf("AXGroup", "");
        group.depth = 1;
        for (int k = 0; k < 30; ++k) group.domClasses.push_back("c" + std::to_string(i * 30 + k));
        manyClasses.push_back(group);
    }
    const std::vector<Case> cases{{"5000 nodes", flatNodes(5000), false},
                                  {"5001 nodes", flatNodes(5001), true},
                                  {"600000 string bytes", longText, true},
                                  {"21000 classes", manyClasses, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(c.nodes);
        std::optional<std::string> expected;
        try {
            semantic::adaptCapturedAccessibilityTree(CaptureTreeAdapter::nodes(*batch.snapshot),
                                                     semantic::testing::runtimeTreeBudget);
        } catch (...) {
            expected = Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(std::current_exception()));
        }
        EXPECT_EQ(expected.has_value(), c.fails);
        const Parse parse = RuntimeProbe::parse(state, batch, 0);
        const auto* failed = std::get_if<Parse::Failed>(&parse.value);
        EXPECT_EQ(failed ? std::optional<std::string>(failed->reason) : std::nullopt, expected);
    }
    const Parse parse = RuntimeProbe::parse(state, LocalStore::Testing::snapshotBatch(flatNodes(5001)), 0);
    const auto* failed = std::get_if<Parse::Failed>(&parse.value);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->reason, "semantic.TreeBuildError 0");
}

TEST_F(IntakeTest, CaptureInstantInMillisecondsTruncatesTowardZeroAndRejectsWhatDoesNotFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double unixSeconds;
        std::optional<std::int64_t> milliseconds;  // none: the parse fails
    };
    const std::vector<Case> cases{{1.2345, 1234},       {-1.2345, -1234}, {0, 0},
                                  {1765584000.5, 1765584000500},
                                  {nan, std::nullopt},  {infinity, std::nullopt},
                                  {-infinity, std::nullopt}, {1e17, std::nullopt}, {-1e17, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unixSeconds);
        Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(flatNodes(2));
        batch.snapshot->timestamp = Instant::fromUnix(c.unixSeconds);
        const Parse parse = RuntimeProbe::parse(state, batch, 0);
        if (c.milliseconds) {
            const auto* parsed = std::get_if<Parse::Parsed>(&parse.value);
            ASSERT_NE(parsed, nullptr);
            EXPECT_EQ(parsed->context.capturedAtUnixMS, *c.milliseconds);
        } else {
            const auto* failed = std::get_if<Parse::Failed>(&parse.value);
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(failed->reason, "Capture timestamp out of range");
        }
    }
}

TEST_F(IntakeTest, SnapshotBatchBecomesOneParsedFrameAcknowledgedOnce) {
    auto wakes = RuntimeProbe::wakeSignal(state);
    const Capture::CaptureBatch batch = windowBatch(slackChannel(), capturedAt);
    receive(batch);

    const auto acknowledged = harness.capture->acknowledged();
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_EQ(acknowledged[0].batchID, batch.id);
    EXPECT_TRUE(harness.capture->pending().empty());
    EXPECT_EQ(RuntimeProbe::outstanding(state), 0u);

    const std::optional<LocalStore::Observation> stored = harness.store->observation(acknowledged[0].frameID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, LocalStore::ParseStatus::handled);
    EXPECT_FALSE(stored->items.empty());
    EXPECT_TRUE(harness.store->pending(10).empty());
    ASSERT_TRUE(RuntimeProbe::latest(state));
    EXPECT_EQ(*RuntimeProbe::latest(state), *stored);

    const RuntimeSnapshot snapshot = published();
    EXPECT_TRUE(snapshot.running);
    EXPECT_EQ(snapshot.updatedAt, harness.clock->now());
    auto waking = wakes.next();
    EXPECT_TRUE(harness.run(std::move(waking)));
}

TEST_F(IntakeTest, BatchWithoutSnapshotIsRecordedWithoutParseAndMovesLatest) {
    receive(windowBatch(slackChannel(), capturedAt));
    const Capture::CaptureBatch events =
        LocalStore::Testing::withEvents(LocalStore::Testing::batchAt(capturedAt + 3), {LocalStore::Testing::editorEvent()});
    receive(events);

    const std::int64_t frame = frameOf(events);
    const std::optional<LocalStore::Observation> stored = harness.store->observation(frame);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, LocalStore::ParseStatus::empty);
    ASSERT_TRUE(RuntimeProbe::latest(state));
    EXPECT_EQ(RuntimeProbe::latest(state)->frameID, frame);
    EXPECT_EQ(RuntimeProbe::outstanding(state), 0u);
}

TEST_F(IntakeTest, StoppedOrFailedRuntimeIgnoresTheBatch) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "storage failed");
        RuntimeProbe::running(state) = !stopped;
        RuntimeProbe::storeFailed(state) = !stopped;
        const Instant before = RuntimeProbe::snapshot(state).updatedAt;
        const Capture::CaptureBatch batch = windowBatch(slackChannel(), capturedAt);
        receive(batch);
        EXPECT_TRUE(harness.capture->acknowledged().empty());
        EXPECT_EQ(harness.capture->pending().size(), stopped ? 1u : 2u);
        EXPECT_EQ(RuntimeProbe::outstanding(state), 0u);
        EXPECT_FALSE(harness.store->observation(1));
        EXPECT_FALSE(RuntimeProbe::latest(state));
        EXPECT_EQ(RuntimeProbe::snapshot(state).updatedAt, before);
    }
}

TEST_F(IntakeTest, LatestMovesOnlyForwardInCaptureTime) {
    receive(windowBatch(slackChannel(), capturedAt + 10));
    const std::int64_t epoch = RuntimeProbe::epoch(state);

    const Capture::CaptureBatch same = LocalStore::Testing::snapshotBatch(flatNodes(3), capturedAt + 10);
    receive(same);
    ASSERT_TRUE(RuntimeProbe::latest(state));
    EXPECT_EQ(RuntimeProbe::latest(state)->frameID, frameOf(same)) << "an observation at the same instant replaces it";

    const Capture::CaptureBatch earlier = LocalStore::Testing::snapshotBatch(flatNodes(4), capturedAt + 9);
    receive(earlier);
    EXPECT_EQ(RuntimeProbe::latest(state)->frameID, frameOf(same)) << "one a second earlier does not";
    EXPECT_EQ(RuntimeProbe::epoch(state), epoch) << "and draws no boundary";
}

TEST_F(IntakeTest, PlaybackFrameLeavesLatestAndStillPublishes) {
    const Capture::CaptureBatch current = LocalStore::Testing::snapshotBatch(flatNodes(3), capturedAt);
    receive(current);
    (void)published();

    Capture::CaptureBatch playback = playbackBatch(capturedAt + 5, capturedAt + 2);
    harness.clock->advance(5);
    const std::int64_t epoch = RuntimeProbe::epoch(state);
    receive(playback);

    ASSERT_TRUE(harness.store->observation(frameOf(playback))->playbackStart);
    EXPECT_EQ(RuntimeProbe::latest(state)->frameID, frameOf(current));
    EXPECT_EQ(RuntimeProbe::epoch(state), epoch);
    EXPECT_EQ(published().updatedAt, capturedAt + 5);
}

TEST_F(IntakeTest, GapFreeObservationLiftsTheSuspension) {
    ASSERT_TRUE(RuntimeProbe::focus(state).suspended);
    Capture::CaptureBatch gap = LocalStore::Testing::batchAt(capturedAt);
    gap.gaps = {Capture::CaptureGap{.cause = ruvuzavoreduvoz::GapCause::noForeground, .at = capturedAt}};
    receive(gap);
    EXPECT_TRUE(RuntimeProbe::focus(state).suspended) << "a frame with gaps leaves the suspension";

    receive(LocalStore::Testing::snapshotBatch(flatNodes(3), capturedAt + 3));
    EXPECT_FALSE(RuntimeProbe::focus(state).suspended);
}

TEST_F(IntakeTest, BlockedSiteMarksTheFocusNotDeepWorkUntilTheNextSite) {
    Capture::CaptureBatch shorts = LocalStore::Testing::snapshotBatch(flatNodes(3), capturedAt);
    shorts.snapshot->browserURL = "https://WWW.YouTube.com/shorts/x";
    const std::int64_t epoch = RuntimeProbe::epoch(state);
    receive(shorts);
    EXPECT_TRUE(RuntimeProbe::blockedBySiteRule(state));
    EXPECT_GT(RuntimeProbe::epoch(state), epoch) << "the block ends the focus context";
    EXPECT_EQ(published().focus.verdict, Domain::FocusVerdict::notDeepWork);

    Capture::CaptureBatch elsewhere = LocalStore::Testing::snapshotBatch(flatNodes(3), capturedAt + 3);
    elsewhere.snapshot->browserURL = "https://example.com/docs";
    receive(elsewhere);
    EXPECT_FALSE(RuntimeProbe::blockedBySiteRule(state));
    EXPECT_NE(published().focus.verdict, Domain::FocusVerdict::notDeepWork);
}

TEST_F(IntakeTest, TheSiteRulesSeeTheDecodedPath) {
    struct Case {
        const char* url;
        bool blocked;
    };
    const Case cases[] = {
        {"https://www.youtube.com/%73horts/x", true},
        {"https://www.reddit.com/r/%61ll/", true},
        {"https://www.reddit.com/r/%FFall/", false},
    };
    double offset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(flatNodes(3), capturedAt + offset);
        offset += 3;
        batch.snapshot->browserURL = c.url;
        receive(batch);
        EXPECT_EQ(RuntimeProbe::blockedBySiteRule(state), c.blocked);
    }
}

TEST_F(IntakeTest, UnencodableBatchIsStoredAsReadFailureUnderItsID) {
    for (const bool withPlayback : {false, true}) {
        SCOPED_TRACE(withPlayback ? "with a playback start" : "without");
        const Instant at = capturedAt + (withPlayback ? 20 : 10);
        Capture::CaptureBatch batch =
            withPlayback ? playbackBatch(at, at - 4) : LocalStore::Testing::snapshotBatch(flatNodes(3), at);
        batch.snapshot->nodes[1].bounds = ruvuzavoreduvoz::NodeBounds{
            .left = std::numeric_limits<float>::quiet_NaN(), .top = 0, .width = 1, .height = 1};
        batch.utcOffsetMinutes = -300;
        batch.localeHint = "en_US";
        const Instant expectedAt = withPlayback ? at - 4 : at;

        const LocalStore::Store::Recorded recorded = harness.run(RuntimeProbe::record(runtime, batch));
        const std::optional<Capture::CaptureBatch> held = RuntimeProbe::outstandingBatch(state, batch.id);
        ASSERT_TRUE(held);
        EXPECT_FALSE(held->snapshot);
        EXPECT_EQ(held->capturedAt, expectedAt);
        EXPECT_EQ(held->validThrough, expectedAt);
        EXPECT_EQ(held->gaps, (std::vector<Capture::CaptureGap>{
                                  {.cause = ruvuzavoreduvoz::GapCause::readFailure, .at = expectedAt}}));
        EXPECT_TRUE(held->events.empty());
        EXPECT_FALSE(held->playbackStart);
        EXPECT_FALSE(held->playbackEstimated);
        EXPECT_EQ(held->utcOffsetMinutes, -300);
        EXPECT_EQ(held->localeHint, "en_US");

        EXPECT_EQ(recorded.receipt.batchID, batch.id);
        const std::optional<LocalStore::Observation> stored = harness.store->observation(recorded.receipt.frameID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->gaps, std::vector<std::string>{"read_failure"});
        EXPECT_EQ(stored->capturedAt, expectedAt);
    }

    // Through the intake, the replacement is acknowledged under the batch's id.
    Capture::CaptureBatch batch = LocalStore::Testing::snapshotBatch(flatNodes(3), capturedAt + 30);
    batch.snapshot->nodes[1].bounds =
        ruvuzavoreduvoz::NodeBounds{.left = std::numeric_limits<float>::quiet_NaN(), .top = 0, .width = 1, .height = 1};
    receive(batch);
    EXPECT_EQ(harness.store->observation(frameOf(batch))->gaps, std::vector<std::string>{"read_failure"});
    EXPECT_TRUE(harness.capture->pending().empty());
    EXPECT_EQ(RuntimeProbe::outstanding(state), 2u) << "only the two batches recorded outside the intake remain";
}

}  // namespace
}  // namespace Runtime::Testing
