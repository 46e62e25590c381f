#include "LocalStore/Activity/FactCache.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace LocalStore {
namespace {

using Domain::Activity::Fact;

Fact factOf(std::int64_t frame, bool boundary = false) {
    return Fact{.frameID = frame,
                .at = Platform::Instant(100.0 + static_cast<double>(frame)),
                .validThrough = Platform::Instant(103.0 + static_cast<double>(frame)),
                .task = std::nullopt,
                .evidence = {Domain::Activity::Evidence{.frameID = frame, .versionID = std::nullopt}},
                .boundary = boundary};
}

Platform::Bytes payloadOf(const Fact& fact, std::size_t padding = 0) {
    // White space after the value keeps the JSON valid at any size.
    const std::string text = Platform::Json::dump(fact.toJson()) + std::string(padding, ' ');
    return Platform::Bytes(text.begin(), text.end());
}

// A cache over the real decoder that counts its decodes.
struct CountingCache {
    std::shared_ptr<int> decodes = std::make_shared<int>(0);
    FactCache cache{FactCache::Parameters{
        .itemLimit = 4096, .byteLimit = 2097152, .decoder = [decodes = decodes](const Platform::Bytes& payload) {
            ++*decodes;
            return FactCache::decode(payload);
        }}};
};

TEST(FactCache, DecodesOncePerFrameAndBytesAndAgainWhenTheBytesChange) {
    CountingCache counting;
    FactCache& cache = counting.cache;
    const Platform::Bytes first = payloadOf(factOf(1));
    EXPECT_EQ(cache.value(1, first), factOf(1));
    EXPECT_EQ(cache.value(1, first), factOf(1));
    EXPECT_EQ(*counting.decodes, 1);
    EXPECT_EQ(cache.bytes(), static_cast<std::int64_t>(first.size()));

    // The same bytes under another frame are another entry.
    EXPECT_EQ(cache.value(2, first), factOf(1));
    EXPECT_EQ(*counting.decodes, 2);

    const Platform::Bytes changed = payloadOf(factOf(1, true));
    EXPECT_EQ(cache.value(1, changed), factOf(1, true));
    EXPECT_EQ(cache.value(1, changed), factOf(1, true));
    EXPECT_EQ(*counting.decodes, 3);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.bytes(), static_cast<std::int64_t>(first.size() + changed.size()));
}

TEST(FactCache, APayloadThatDoesNotDecodeFailsAndLeavesNoEntryForItsFrame) {
    CountingCache counting;
    FactCache& cache = counting.cache;
    const Platform::Bytes good = payloadOf(factOf(1));
    cache.value(1, good);
    const std::string broken = R"({"frameID":1})";
    EXPECT_THROW(cache.value(1, Platform::Bytes(broken.begin(), broken.end())), Platform::DecodingError);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytes(), 0);
    // The good bytes are decoded afresh: nothing of the old entry was kept.
    cache.value(1, good);
    EXPECT_EQ(*counting.decodes, 3);
}

TEST(FactCache, WhenFullItReturnsNewFactsWithoutCachingThem) {
    struct Case {
        const char* name;
        int heldEntries;
        std::size_t newPadding;
    };
    // 4096 entries fill the item limit; one payload of more than the 2 MiB still free fills the
    // byte limit.
    const Case cases[] = {
        {"item limit", 4096, 0},
        {"byte limit", 1, 2097152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingCache counting;
        FactCache& cache = counting.cache;
        for (int frame = 0; frame < c.heldEntries; ++frame) cache.value(frame, payloadOf(factOf(frame)));
        const std::int64_t bytesHeld = cache.bytes();
        const int decodesBefore = *counting.decodes;

        const Platform::Bytes extra = payloadOf(factOf(99999), c.newPadding);
        EXPECT_EQ(cache.value(99999, extra), factOf(99999));
        EXPECT_EQ(cache.value(99999, extra), factOf(99999));
        EXPECT_EQ(*counting.decodes, decodesBefore + 2);
        EXPECT_EQ(cache.count(), static_cast<std::size_t>(c.heldEntries));
        EXPECT_EQ(cache.bytes(), bytesHeld);
        // Nothing was evicted to make room.
        cache.value(0, payloadOf(factOf(0)));
        EXPECT_EQ(*counting.decodes, decodesBefore + 2);
    }
}

TEST(FactCache, AFactThatJustFitsTheByteLimitIsCached) {
    const Platform::Bytes small = payloadOf(factOf(1));
    const Platform::Bytes rest = payloadOf(factOf(2), 100);
    FactCache cache(FactCache::Parameters{
        .itemLimit = 4096, .byteLimit = static_cast<std::int64_t>(small.size() + rest.size()), .decoder = {}});
    cache.value(1, small);
    cache.value(2, rest);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.bytes(), static_cast<std::int64_t>(small.size() + rest.size()));
}

TEST(FactCache, KeepForgetsEveryOtherFrame) {
    CountingCache counting;
    FactCache& cache = counting.cache;
    for (int frame = 1; frame <= 3; ++frame) cache.value(frame, payloadOf(factOf(frame)));

    cache.keep({2, 7});
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.bytes(), static_cast<std::int64_t>(payloadOf(factOf(2)).size()));
    cache.value(2, payloadOf(factOf(2)));
    EXPECT_EQ(*counting.decodes, 3);

    cache.keep({});
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytes(), 0);
}

}  // namespace
}  // namespace LocalStore
