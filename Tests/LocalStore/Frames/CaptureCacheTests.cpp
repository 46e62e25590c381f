#include "LocalStore/Frames/CaptureCache.hpp"

#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"

#include <gtest/gtest.h>

namespace LocalStore {
namespace {

using namespace Testing;

Platform::Bytes bytesOf(const std::string& text) { return Platform::Bytes(text.begin(), text.end()); }

TEST(CaptureCache, KeepsTheNewestFramesWithinItsCountAndCost) {
    CaptureCache cache({.itemLimit = 2, .byteLimit = 100});
    const Capture::CaptureBatch batch = snapshotBatch({});
    cache.admit(1, batch, bytesOf("one"), "json", 30);
    cache.admit(2, batch, bytesOf("two"), "json", 30);
    cache.admit(3, batch, bytesOf("three"), "deflate", 30);
    EXPECT_FALSE(cache.contains(1));
    EXPECT_TRUE(cache.contains(2));
    EXPECT_TRUE(cache.contains(3));
    EXPECT_EQ(cache.bytes(), 60);

    // Cost evicts too: 60 + 50 is over 100, so frame 2 goes, and 30 + 50 fits.
    cache.admit(4, batch, bytesOf("four"), "json", 50);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_TRUE(cache.contains(3));
    EXPECT_TRUE(cache.contains(4));
    EXPECT_EQ(cache.bytes(), 80);

    // Too costly alone: not cached, nothing evicted.
    cache.admit(5, batch, bytesOf("five"), "json", 101);
    EXPECT_FALSE(cache.contains(5));
    EXPECT_EQ(cache.count(), 2u);

    // A batch with events is never cached, and readmitting a frame replaces its entry.
    Capture::CaptureBatch withEvents = batch;
    withEvents.events = {editorEvent()};
    cache.admit(3, withEvents, bytesOf("three"), "json", 10);
    EXPECT_FALSE(cache.contains(3));
    EXPECT_EQ(cache.bytes(), 50);
}

TEST(CaptureCache, HandsOutABatchOnlyForTheSamePayloadAndEncoding) {
    CaptureCache cache({.itemLimit = 2, .byteLimit = 100});
    const Capture::CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "a")});
    cache.admit(1, batch, bytesOf("payload"), "json", 10);
    ASSERT_NE(cache.batch(1, bytesOf("payload"), "json"), nullptr);
    EXPECT_EQ(*cache.batch(1, bytesOf("payload"), "json"), batch);
    EXPECT_EQ(cache.batch(2, bytesOf("payload"), "json"), nullptr);

    EXPECT_EQ(cache.batch(1, bytesOf("payload"), "deflate"), nullptr);
    EXPECT_FALSE(cache.contains(1));
    cache.admit(1, batch, bytesOf("payload"), "json", 10);
    EXPECT_EQ(cache.batch(1, bytesOf("other"), "json"), nullptr);
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(CaptureCache, KeepAndRemoveForgetFramesAndTheirCost) {
    CaptureCache cache({.itemLimit = 3, .byteLimit = 100});
    const Capture::CaptureBatch batch = snapshotBatch({});
    for (std::int64_t frame = 1; frame <= 3; ++frame) cache.admit(frame, batch, bytesOf("p"), "json", 10);
    cache.keep({1, 3, 9});
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.bytes(), 20);
    cache.remove(1);
    cache.remove(7);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.bytes(), 10);
    // The order forgot frame 1: two more frames evict 3 first, not a frame that is gone.
    cache.admit(4, batch, bytesOf("p"), "json", 10);
    cache.admit(5, batch, bytesOf("p"), "json", 10);
    cache.admit(6, batch, bytesOf("p"), "json", 10);
    EXPECT_FALSE(cache.contains(3));
    EXPECT_EQ(cache.count(), 3u);
    cache.keep({});
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytes(), 0);
}

}  // namespace
}  // namespace LocalStore
