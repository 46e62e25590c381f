#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/Snapshot/Fingerprint.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

namespace ruvuzavoreduvoz {
namespace {

TEST(FingerprintTests, CheckValues) {
    EXPECT_EQ(TreeSnapshot::sipHash({}), 0xd1fba762150c532cULL);
    EXPECT_EQ(TreeSnapshot::computeHash(""), 0x30406ea523c53defULL);
    EXPECT_EQ(TreeSnapshot::computeHash("abc"), 0xef09e0f4895a251dULL);
    EXPECT_EQ(TreeSnapshot::computeHash("a b"), 0x6b0110430c7d9acbULL);

    EXPECT_EQ(TreeSnapshot::computeSimhash(""), 0u);
    EXPECT_EQ(TreeSnapshot::computeSimhash("abc"), 0xef09e0f4895a251dULL);
    EXPECT_EQ(TreeSnapshot::computeSimhash("abc\n"), 0xef09e0f4895a251dULL);
    EXPECT_NE(TreeSnapshot::computeHash("abc\n"), TreeSnapshot::computeHash("abc"));
    EXPECT_EQ(TreeSnapshot::computeSimhash("a b"), 0xf0aee6ac412cb313ULL);
    const std::uint8_t ab[] = {0x61, 0xFF, 0x62, 0xFF};
    EXPECT_EQ(TreeSnapshot::sipHash(ab), 0xf0aee6ac412cb313ULL);
    EXPECT_EQ(TreeSnapshot::computeSimhash("a b c d"), 0x1280430e12008600ULL);
}

TEST(FingerprintTests, SimhashWordsAreRunsOfNonBlankGraphemes) {
    const std::uint64_t ab = 0xf0aee6ac412cb313ULL;
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"tab", "a\tb", ab},
        {"two line feeds", "a\n\nb", ab},
        {"mixed run around", " \t a \r\n\u3000 b  ", ab},
        {"no-break space", "a\u00A0b", ab},
        {"space with combining mark belongs to no word", "a \u0301b", ab},
        {"zero-width space stays inside the word", "a\u200Bb", TreeSnapshot::computeHash("a\u200Bb")},
        {"only white space", " \n\t\u2003 ", 0},
        {"no case folding", "A b", TreeSnapshot::computeSimhash("A\tb")},
    };
    for (const auto& c : cases) EXPECT_EQ(TreeSnapshot::computeSimhash(c.text), c.expected) << c.name;
    EXPECT_NE(TreeSnapshot::computeSimhash("A b"), ab);
}

TEST(FingerprintTests, RepeatedWindowsEachCount) {
    // "a b a b a" has the windows "a b a", "b a b", "a b a": the repeated one outvotes the other,
    // so the result is the hash of "a b a" alone, not the bits the two distinct windows share.
    EXPECT_EQ(TreeSnapshot::computeSimhash("a b a b a"), TreeSnapshot::computeSimhash("a b a"));
    EXPECT_NE(TreeSnapshot::computeSimhash("a b a b a"), TreeSnapshot::computeSimhash("a b a b"));
}

TEST(FingerprintTests, HammingDistance) {
    EXPECT_EQ(hammingDistance(0x1234, 0x1234), 0);
    EXPECT_EQ(hammingDistance(0, ~std::uint64_t{0}), 64);
    EXPECT_EQ(hammingDistance(0b1010, 0b0110), 2);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
