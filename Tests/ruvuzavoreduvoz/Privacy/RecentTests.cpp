#include "ruvuzavoreduvoz/Privacy/Recent.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ruvuzavoreduvoz::Privacy {
namespace {

Recent::Digest recentDigestOf(int n) { return Platform::Sha256::digest("text " + std::to_string(n)); }

// A result whose entry costs exactly `cost` bytes.
std::string resultCosting(std::size_t cost) { return std::string(cost - Recent::digestCost, 'r'); }

TEST(PrivacyRecent, StartsEmptyAndAnswersWhatWasInserted) {
    Recent recent;
    EXPECT_EQ(recent.bytes(), 0u);
    EXPECT_EQ(recent.value(recentDigestOf(1)), std::nullopt);

    recent.insert(recentDigestOf(1), "[EMAIL] wrote");
    EXPECT_EQ(recent.value(recentDigestOf(1)), "[EMAIL] wrote");
    EXPECT_EQ(recent.bytes(), 32u + 13u);
    EXPECT_EQ(recent.value(recentDigestOf(2)), std::nullopt);
}

TEST(PrivacyRecent, TheFirstInsertionWins) {
    Recent recent;
    recent.insert(recentDigestOf(1), "first");
    recent.insert(recentDigestOf(1), "second result");
    EXPECT_EQ(recent.value(recentDigestOf(1)), "first");
    EXPECT_EQ(recent.bytes(), 32u + 5u);
    EXPECT_EQ(recent.currentCount(), 1u);
}

TEST(PrivacyRecent, AResultLargerThanAGenerationIsNeverCached) {
    Recent recent;
    // 1,048,544 bytes of text cost exactly the limit: still cached.
    recent.insert(recentDigestOf(1), std::string(1'048'544, 'a'));
    EXPECT_TRUE(recent.currentHolds(recentDigestOf(1)));
    EXPECT_EQ(recent.bytes(), Recent::generationLimit);

    Recent other;
    other.insert(recentDigestOf(2), "small");
    other.insert(recentDigestOf(3), std::string(1'048'545, 'a'));
    EXPECT_FALSE(other.currentHolds(recentDigestOf(3)));
    EXPECT_FALSE(other.previousHolds(recentDigestOf(3)));
    // Declining it leaves the cache as it was: no generation turn.
    EXPECT_TRUE(other.currentHolds(recentDigestOf(2)));
    EXPECT_EQ(other.bytes(), 32u + 5u);
}

TEST(PrivacyRecent, TheGenerationTurnsWhenAnInsertionWouldPassTheLimit) {
    Recent recent;
    recent.insert(recentDigestOf(1), resultCosting(600'000));
    recent.insert(recentDigestOf(2), resultCosting(448'576));
    // Exactly at the limit: no turn yet.
    EXPECT_EQ(recent.bytes(), Recent::generationLimit);
    EXPECT_EQ(recent.previousCount(), 0u);

    recent.insert(recentDigestOf(3), resultCosting(33));
    EXPECT_EQ(recent.bytes(), 33u);
    EXPECT_EQ(recent.currentCount(), 1u);
    EXPECT_TRUE(recent.currentHolds(recentDigestOf(3)));
    EXPECT_TRUE(recent.previousHolds(recentDigestOf(1)));
    EXPECT_TRUE(recent.previousHolds(recentDigestOf(2)));

    // The next turn drops the older generation.
    recent.insert(recentDigestOf(4), resultCosting(Recent::generationLimit));
    EXPECT_TRUE(recent.previousHolds(recentDigestOf(3)));
    EXPECT_FALSE(recent.previousHolds(recentDigestOf(1)));
    EXPECT_EQ(recent.value(recentDigestOf(1)), std::nullopt);
    EXPECT_TRUE(recent.currentHolds(recentDigestOf(4)));
}

TEST(PrivacyRecent, AHitInThePreviousGenerationIsCopiedIntoTheCurrentOne) {
    Recent recent;
    recent.insert(recentDigestOf(1), "kept before the turn");
    recent.insert(recentDigestOf(2), resultCosting(Recent::generationLimit / 2));
    recent.insert(recentDigestOf(3), resultCosting(Recent::generationLimit / 2 + 100));  // turns
    ASSERT_TRUE(recent.previousHolds(recentDigestOf(1)));
    ASSERT_FALSE(recent.currentHolds(recentDigestOf(1)));
    std::size_t bytes = recent.bytes();

    EXPECT_EQ(recent.value(recentDigestOf(1)), "kept before the turn");
    // Copied, not moved: it stays in the previous generation as well.
    EXPECT_TRUE(recent.currentHolds(recentDigestOf(1)));
    EXPECT_TRUE(recent.previousHolds(recentDigestOf(1)));
    EXPECT_EQ(recent.bytes(), bytes + 32u + 20u);
    EXPECT_EQ(recent.value(recentDigestOf(1)), "kept before the turn");
    EXPECT_EQ(recent.bytes(), bytes + 32u + 20u);
}

TEST(PrivacyRecent, APromotionThatPassesTheLimitTurnsTheGenerations) {
    Recent recent;
    recent.insert(recentDigestOf(1), "kept before the turn");
    recent.insert(recentDigestOf(2), resultCosting(Recent::generationLimit - 10));  // turns: 1 is previous
    ASSERT_TRUE(recent.previousHolds(recentDigestOf(1)));

    // Copying it back needs more room than is left: the generations turn once more (dropping the
    // generation it came from) and the answer still comes back.
    EXPECT_EQ(recent.value(recentDigestOf(1)), "kept before the turn");
    EXPECT_TRUE(recent.currentHolds(recentDigestOf(1)));
    EXPECT_FALSE(recent.previousHolds(recentDigestOf(1)));
    EXPECT_TRUE(recent.previousHolds(recentDigestOf(2)));
    EXPECT_EQ(recent.bytes(), 32u + 20u);
}

}  // namespace
}  // namespace ruvuzavoreduvoz::Privacy
