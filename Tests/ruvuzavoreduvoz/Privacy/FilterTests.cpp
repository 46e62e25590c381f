#include "ruvuzavoreduvoz/Privacy/Filter.hpp"
#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ruvuzavoreduvoz::Privacy {
namespace {

Recent::Digest digestOf(std::string_view text) { return Platform::Sha256::digest(text); }

// A shared cache of its own and a count of the texts that went through the patterns.
class PrivacyFilterTest : public ::testing::Test {
protected:
    Filter walk() {
        return Filter(cache, [this](std::string_view text) {
            ++runs;
            return Privacy::redact(text);
        });
    }

    SharedRecent cache;
    std::atomic<int> runs = 0;
};

TEST_F(PrivacyFilterTest, AnEmptyTextIsReturnedAndRememberedNowhere) {
    Filter filter = walk();
    EXPECT_EQ(filter.redact(""), "");
    EXPECT_TRUE(filter.values().empty());
    EXPECT_EQ(cache.copy().currentCount(), 0u);
    EXPECT_EQ(cache.copy().bytes(), 0u);
    EXPECT_EQ(runs, 0);
}

TEST_F(PrivacyFilterTest, ResultsAreRememberedForTheWalkAndSharedByDigest) {
    Filter filter = walk();
    EXPECT_EQ(filter.redact("Open Recent Files"), "Open Recent Files");
    EXPECT_EQ(filter.redact("password: hunter2"), "[PASSWORD]");

    // The walk keeps its inputs; the shared cache keeps only digests and redacted results.
    EXPECT_EQ(filter.values().size(), 2u);
    EXPECT_EQ(filter.values().at("password: hunter2"), "[PASSWORD]");
    Recent shared = cache.copy();
    EXPECT_EQ(shared.value(digestOf("Open Recent Files")), "Open Recent Files");
    EXPECT_EQ(shared.value(digestOf("password: hunter2")), "[PASSWORD]");
    EXPECT_EQ(shared.bytes(), (32u + 17u) + (32u + 10u));
}

TEST_F(PrivacyFilterTest, PatternsRunOncePerTextAndNotAgainWhileItsDigestIsCached) {
    {
        Filter first = walk();
        EXPECT_EQ(first.redact("Mail jane.doe@example.com today"), "Mail [EMAIL] today");
        EXPECT_EQ(first.redact("Mail jane.doe@example.com today"), "Mail [EMAIL] today");
        EXPECT_EQ(runs, 1);
    }
    {
        Filter later = walk();
        EXPECT_EQ(later.redact("Mail jane.doe@example.com today"), "Mail [EMAIL] today");
        EXPECT_EQ(runs, 1);
    }

    // Turn the generations: the result is now only in the previous one.
    cache.insert(digestOf("filler"), std::string(Recent::generationLimit - 32, 'x'));
    ASSERT_FALSE(cache.copy().currentHolds(digestOf("Mail jane.doe@example.com today")));
    ASSERT_TRUE(cache.copy().previousHolds(digestOf("Mail jane.doe@example.com today")));

    Filter afterTurn = walk();
    EXPECT_EQ(afterTurn.redact("Mail jane.doe@example.com today"), "Mail [EMAIL] today");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(cache.copy().currentHolds(digestOf("Mail jane.doe@example.com today")));
}

TEST_F(PrivacyFilterTest, AResultTooLargeToCacheIsRedactedInEveryWalk) {
    // Nothing to redact, so the result is the text itself: one byte over what a generation takes.
    const std::string large(Recent::generationLimit - 32 + 1, 'a');
    for (int walkNumber = 1; walkNumber <= 2; ++walkNumber) {
        Filter filter = walk();
        EXPECT_EQ(filter.redact(large), large);
        EXPECT_EQ(filter.redact(large), large);
        EXPECT_EQ(runs, walkNumber);
    }
    EXPECT_EQ(cache.copy().currentCount(), 0u);

    // At exactly the limit it is cached.
    const std::string fits(Recent::generationLimit - 32, 'a');
    walk().redact(fits);
    walk().redact(fits);
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(cache.copy().currentHolds(digestOf(fits)));
}

TEST_F(PrivacyFilterTest, TheFirstStoredResultWins) {
    cache.insert(digestOf("Downloads"), "stored first");
    Filter filter = walk();
    EXPECT_EQ(filter.redact("Downloads"), "stored first");
    EXPECT_EQ(runs, 0);
}

TEST(PrivacyFilter, TheDefaultFilterRedactsThroughTheProcessWideCache) {
    const std::string text = "password: hunter2 for the default filter";
    Filter filter;
    EXPECT_EQ(filter.redact(text), "[PASSWORD] for the default filter");
    EXPECT_EQ(recent().copy().value(digestOf(text)), "[PASSWORD] for the default filter");
}

// Walks on two threads redact the same texts through one shared cache and agree with each other
// and with `redact`. In a fresh process the two threads also race to build the rules.
TEST(PrivacyFilter, WalksOnTwoThreadsAgree) {
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        switch (i % 5) {
        case 0: texts.push_back("Inbox item " + std::to_string(i)); break;
        case 1: texts.push_back("password: secret" + std::to_string(i)); break;
        case 2: texts.push_back("Mail user" + std::to_string(i) + "@example.com now"); break;
        case 3: texts.push_back("Call +1 415-555-" + std::to_string(1000 + i)); break;
        default: texts.push_back("Inbox item " + std::to_string(i - 4)); break;  // a repeat
        }
    }
    SharedRecent cache;
    std::vector<std::string> results[2];
    auto run = [&](int thread) {
        for (int pass = 0; pass < 3; ++pass) {
            Filter filter(cache, [](std::string_view text) { return Privacy::redact(text); });
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // The second thread goes through the texts backwards.
                std::size_t index = thread == 0 ? i : texts.size() - 1 - i;
                std::string result = filter.redact(texts[index]);
                if (pass == 2) results[thread].push_back(result);
            }
        }
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();

    std::vector<std::string> expected;
    for (const std::string& text : texts) expected.push_back(redact(text));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(results[0][i], expected[i]);
        EXPECT_EQ(results[1][texts.size() - 1 - i], expected[i]);
        EXPECT_EQ(cache.copy().value(digestOf(texts[i])), expected[i]);
    }
}

}  // namespace
}  // namespace ruvuzavoreduvoz::Privacy
