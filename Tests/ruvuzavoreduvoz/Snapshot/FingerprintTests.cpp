#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/Snapshot/Fingerprint.hpp"
#include "Platform/Foundation/Text.hpp"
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

// The text kept from the last call answers only the same text to the byte: each text in turn,
// repeated, changed in one byte, cut, lengthened or emptied, gets its own hashes.
TEST(FingerprintTests, KeptTextAnswersOnlyTheSameText) {
    std::string page;
    for (int i = 0; i < 300; ++i) page += "Item " + std::to_string(i) + " of the list\n";
    std::string lastByte = page;
    lastByte.back() = 'x';
    std::string firstByte = page;
    firstByte.front() = 'J';
    const std::string texts[] = {page,         page,      lastByte, page,      firstByte, page.substr(0, 100),
                                 page + " z", "",        "",       "abc",     page,      lastByte};
    for (const std::string& text : texts) {
        const TreeSnapshot::Fingerprints prints = TreeSnapshot::fingerprints(text);
        EXPECT_EQ(prints.contentHash, TreeSnapshot::computeHash(text)) << text.size();
        EXPECT_EQ(prints.simhash, TreeSnapshot::computeSimhash(text)) << text.size();
    }
}

TEST(FingerprintTests, RepeatedWindowsEachCount) {
    // "a b a b a" has the windows "a b a", "b a b", "a b a": the repeated one outvotes the other,
    // so the result is the hash of "a b a" alone, not the bits the two distinct windows share.
    EXPECT_EQ(TreeSnapshot::computeSimhash("a b a b a"), TreeSnapshot::computeSimhash("a b a"));
    EXPECT_NE(TreeSnapshot::computeSimhash("a b a b a"), TreeSnapshot::computeSimhash("a b a b"));
}

// Counted feature by feature, each bit of each window's hash voting +1 or -1.
TEST(FingerprintTests, SimhashOfLongTextsIsTheVoteOfEveryWindow) {
    const auto voted = [](std::string_view text) {
        const auto list = Platform::Text::words(text);
        if (list.empty()) return std::uint64_t{0};
        const std::size_t window = std::min<std::size_t>(3, list.size());
        std::array<std::int64_t, 64> counters{};
        for (std::size_t first = 0; first + window <= list.size(); ++first) {
            std::vector<std::uint8_t> feature;
            for (std::size_t i = first; i < first + window; ++i) {
                feature.insert(feature.end(), list[i].begin(), list[i].end());
                feature.push_back(0xFF);
            }
            const std::uint64_t hash = TreeSnapshot::sipHash(feature);
            for (int bit = 0; bit < 64; ++bit) counters[bit] += ((hash >> bit) & 1) ? 1 : -1;
        }
        std::uint64_t result = 0;
        for (int bit = 0; bit < 64; ++bit)
            if (counters[bit] > 0) result |= std::uint64_t{1} << bit;
        return result;
    };
    // Few distinct words, so that windows repeat hundreds of times and votes come near ties.
    const char* const vocabulary[] = {"a", "b", "c", "dd", "\u00e9t\u00e9"};
    std::mt19937 random(3);
    for (std::size_t count : {2u, 3u, 254u, 255u, 256u, 257u, 511u, 1000u, 5000u}) {
        for (int round = 0; round < 4; ++round) {
            std::string text;
            for (std::size_t i = 0; i < count; ++i) text += std::string(vocabulary[random() % (round + 2)]) + " ";
            EXPECT_EQ(TreeSnapshot::computeSimhash(text), voted(text)) << count << " words, round " << round;
        }
    }
}

TEST(FingerprintTests, HammingDistance) {
    EXPECT_EQ(hammingDistance(0x1234, 0x1234), 0);
    EXPECT_EQ(hammingDistance(0, ~std::uint64_t{0}), 64);
    EXPECT_EQ(hammingDistance(0b1010, 0b0110), 2);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
