#include "Runtime/Runtime.hpp"
#include "Runtime/Support/CapturedWindows.hpp"
#include "Runtime/Support/RuntimeHarness.hpp"

#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

using LocalStore::Testing::capturedAt;

// A running runtime over a real store holding frames recorded without a parse.
class PendingFramesTest : public ::testing::Test {
protected:
    RuntimeHarness harness{capturedAt};
    std::shared_ptr<Runtime> runtime = harness.makeRuntime();
    Runtime& state = RuntimeProbe::state(runtime);

    void SetUp() override { RuntimeProbe::running(state) = true; }

    // A pending frame of a small document window, `offset` seconds after the test's instant.
    std::int64_t pendingFrame(double offset, std::size_t nodes = 3) {
        std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> list{LocalStore::Testing::nodeOf("AXWindow", "Report")};
        while (list.size() < nodes) {
            auto text = LocalStore::Testing::nodeOf("AXStaticText", "line " + std::to_string(list.size()));
            text.depth = 1;
            list.push_back(text);
        }
        return record(LocalStore::Testing::snapshotBatch(std::move(list), capturedAt + offset));
    }
    std::int64_t record(const Capture::CaptureBatch& batch) {
        return harness.store->record(batch, std::nullopt).receipt.frameID;
    }
    bool pass() { return harness.run(RuntimeProbe::processPending(runtime)); }
    LocalStore::ParseStatus status(std::int64_t frame) { return harness.store->observation(frame)->status; }
};

TEST_F(PendingFramesTest, PassesTakeTenFramesOldestFirst) {
    struct Case {
        int frames;
        std::vector<std::size_t> remainingAfterEachPass;
        std::vector<bool> results;
    };
    const std::vector<Case> cases{{0, {0}, {false}}, {10, {0, 0}, {true, false}}, {25, {15, 5, 0}, {true, true, false}}};
    double offset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        std::vector<std::int64_t> frames;
        // Recorded newest first, so that the passes' order is the capture order, not the ids'.
        offset += 100;
        for (int i = c.frames; i > 0; --i) frames.insert(frames.begin(), pendingFrame(offset + i));
        for (std::size_t p = 0; p < c.results.size(); ++p) {
            EXPECT_EQ(pass(), c.results[p]) << "pass " << p;
            EXPECT_EQ(harness.store->pending(100).size(), c.remainingAfterEachPass[p]) << "pass " << p;
            const std::size_t handled = frames.size() - c.remainingAfterEachPass[p];
            for (std::size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(status(frames[i]) != LocalStore::ParseStatus::pending, i < handled) << "frame " << i;
            }
        }
    }
}

TEST_F(PendingFramesTest, FrameOverTheNodeBudgetIsRejected) {
    const std::int64_t big = pendingFrame(1, 5001);
    const std::int64_t small = pendingFrame(2);
    EXPECT_FALSE(pass());
    const std::optional<LocalStore::Observation> rejected = harness.store->observation(big);
    EXPECT_EQ(rejected->status, LocalStore::ParseStatus::failed);
    EXPECT_EQ(rejected->failure, std::optional<std::string>("semantic.TreeBuildError 0"));
    EXPECT_NE(status(small), LocalStore::ParseStatus::pending) << "the pass goes on behind a failed parse";
    EXPECT_NE(status(small), LocalStore::ParseStatus::failed);
}

TEST_F(PendingFramesTest, ResolvedFrameIsParsedAsTheIntakeWouldUnderItsOwnID) {
    const Capture::CaptureBatch batch =
        windowBatch(semantic::testing::loadWindow("app-slack-channel"), capturedAt + 1);
    const std::int64_t frame = record(batch);
    EXPECT_FALSE(pass());
    const std::optional<LocalStore::Observation> resolved = harness.store->observation(frame);
    EXPECT_EQ(resolved->status, LocalStore::ParseStatus::handled);
    EXPECT_FALSE(resolved->items.empty());
    const LocalStore::Store::CaptureParse expected = RuntimeProbe::parse(state, batch, frame);
    EXPECT_EQ(std::get<LocalStore::Store::CaptureParse::Parsed>(expected.value).context.frameID, frame);
}

TEST_F(PendingFramesTest, LatestCarriesItsNewStatus) {
    const std::int64_t frame = pendingFrame(1);
    RuntimeProbe::latest(state) = harness.store->observation(frame);
    ASSERT_EQ(RuntimeProbe::latest(state)->status, LocalStore::ParseStatus::pending);
    EXPECT_FALSE(pass());
    ASSERT_TRUE(RuntimeProbe::latest(state));
    EXPECT_EQ(*RuntimeProbe::latest(state), *harness.store->observation(frame));
    EXPECT_NE(RuntimeProbe::latest(state)->status, LocalStore::ParseStatus::pending);
}

TEST_F(PendingFramesTest, StoppedOrFailedRuntimeLeavesFramesPending) {
    const std::int64_t frame = pendingFrame(1);
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "storage failed");
        RuntimeProbe::running(state) = !stopped;
        RuntimeProbe::storeFailed(state) = !stopped;
        EXPECT_FALSE(pass());
        EXPECT_EQ(status(frame), LocalStore::ParseStatus::pending);
    }
}

}  // namespace
}  // namespace Runtime::Testing
