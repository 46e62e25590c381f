#include "Platform/Foundation/Regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Platform;

TEST(Regex, UnicodeClassesFollowIcu) {
    // \s is Unicode white space, including the no-break space; \d any decimal digit.
    auto space = Regex::compile("\\s");
    auto found = space.search("a\xC2\xA0" "b");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->start(), 1u);
    EXPECT_EQ(found->end(), 3u);
    EXPECT_TRUE(Regex::compile("^\\d+$").isFound("\xD9\xA3\xD9\xA4"));  // Arabic-Indic 3 4
    EXPECT_FALSE(space.isFound("a\xE2\x80\x8B" "b"));                  // zero-width space
}

TEST(Regex, SearchesAnywhereUnlessAnchored) {
    struct Case {
        const char* pattern;
        const char* subject;
        bool found;
    } cases[] = {
        {"b", "abc", true},
        {"^b", "abc", false},
        {"c$", "abc", true},
        {"(?i)ABC", "xabcx", true},
        {"ABC", "xabcx", false},
        {"^Untitled-\\d+$", "Untitled-12", true},
        {"^Untitled-\\d+$", "Untitled-12 copy", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Regex::compile(c.pattern).isFound(c.subject), c.found) << c.pattern << " in " << c.subject;
    }
    EXPECT_TRUE(Regex::compile("abc", {.caseInsensitive = true}).isFound("xABCx"));
    EXPECT_TRUE(Regex::compile("^b", {.anchorsMatchLines = true}).isFound("a\nb"));
    EXPECT_TRUE(Regex::compile("a.b", {.dotMatchesLineSeparators = true}).isFound("a\nb"));

    auto digits = Regex::compile("\\d+");
    EXPECT_FALSE(digits.matchWhole("12a"));
    ASSERT_TRUE(digits.matchWhole("123"));
    EXPECT_EQ(digits.matchWhole("123")->text(), "123");
}

TEST(Regex, GroupsReportUtf8ByteRanges) {
    auto clock = Regex::compile("(\\d{1,2}):(\\d{2})(?::(\\d{2}))?");
    EXPECT_EQ(clock.groupCount(), 3u);
    const std::string subject = "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 9:41 pm";  // "été 😀 9:41 pm"
    auto match = clock.search(subject);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->start(), 11u);
    EXPECT_EQ(match->text(), "9:41");
    EXPECT_EQ(match->group(1), "9");
    EXPECT_EQ(match->range(2), (RegexMatch::Range{13, 15}));
    EXPECT_FALSE(match->group(3).has_value());
    EXPECT_EQ(match->groupCount(), 3u);
    EXPECT_THROW((void)match->group(4), std::out_of_range);

    auto all = Regex::compile("b").searchAll("\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80" "b");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].start(), 4u);
    EXPECT_EQ(all[1].start(), 9u);
}

TEST(Regex, OneSubjectServesManyPatterns) {
    const std::string text = "token sk-abc and 10.0.0.1";
    RegexSubject subject(text);
    auto token = Regex::compile("sk-[a-z]+").search(subject);
    auto address = Regex::compile("\\d+(?:\\.\\d+){3}").search(subject);
    ASSERT_TRUE(token && address);
    EXPECT_EQ(token->text(), "sk-abc");
    EXPECT_EQ(address->text(), "10.0.0.1");
    EXPECT_FALSE(Regex::compile("xyz").search(subject));
}

TEST(Regex, ReplacesWithTemplates) {
    struct Case {
        const char* pattern;
        const char* replacement;
        std::string subject, all, first;
    } cases[] = {
        {"-(\\d+)$", " \xC2\xB7 $1", "Episode-12", "Episode \xC2\xB7 12", "Episode \xC2\xB7 12"},
        {"^\\([0-9]+\\+?\\)\\s+", "", "(12+) Inbox", "Inbox", "Inbox"},
        {"\\d", "#", "a1b22", "a#b##", "a#b22"},
        {"(x)(y)?", "[$2]", "xx", "[][]", "[]x"},
        {"\\d", "\\$", "a1", "a$", "a$"},
        {"zzz", "!", "keeps \xFF bytes", "keeps \xFF bytes", "keeps \xFF bytes"},  // no match: unchanged
    };
    for (const Case& c : cases) {
        auto regex = Regex::compile(c.pattern);
        EXPECT_EQ(regex.replaceAll(c.subject, c.replacement), c.all) << c.pattern;
        EXPECT_EQ(regex.replaceFirst(c.subject, c.replacement), c.first) << c.pattern;
    }
}

TEST(Regex, InvalidPatternsFailClearly) {
    for (const char* pattern : {"(unclosed", "[a-", "*x", "a{2,1}", "\xFF"}) {
        EXPECT_FALSE(Regex::tryCompile(pattern)) << pattern;
        try {
            Regex::compile(pattern);
            ADD_FAILURE() << "compiled " << pattern;
        } catch (const RegexError& error) {
            EXPECT_EQ(error.domain(), "Platform.RegexError");
            EXPECT_EQ(error.kind(), RegexError::Code::invalidPattern);
            EXPECT_EQ(error.code(), 0);
            EXPECT_NE(std::string(error.what()).find("invalid regular expression"), std::string::npos);
        }
    }
}

TEST(Regex, TimeLimitIsReportedApartFromNoMatch) {
    const std::string subject = std::string(40, 'a') + "c";
    auto limited = Regex::compile("(a+)+b", {.timeLimit = 1});
    try {
        (void)limited.search(subject);
        ADD_FAILURE() << "the catastrophic pattern finished";
    } catch (const RegexError& error) {
        EXPECT_EQ(error.kind(), RegexError::Code::timedOut);
        EXPECT_EQ(error.code(), 1);
    }
    EXPECT_THROW((void)limited.replaceAll(subject, "x"), RegexError);
    // A plain miss within the limit is simply no match.
    EXPECT_FALSE(limited.search("aaac"));
    EXPECT_TRUE(limited.isFound("aaab"));
}

TEST(Regex, EscapedLiteralMatchesOnlyItself) {
    std::string escaped = Regex::escape("www.example.com/a+b(1)?");
    EXPECT_EQ(Regex::escape("a.b"), "a\\.b");
    auto regex = Regex::compile("^" + escaped + "$");
    EXPECT_TRUE(regex.isFound("www.example.com/a+b(1)?"));
    EXPECT_FALSE(regex.isFound("wwwxexample.com/a+b(1)?"));
}

TEST(Regex, CompiledPatternIsSharedAcrossThreads) {
    const Regex regex = Regex::compile("(?i)bearer\\s+([A-Za-z0-9_-]{20,})");
    const std::string subject = "Authorization: Bearer abcdefghijklmnopqrstuvwxyz";
    std::vector<std::thread> threads;
    std::vector<int> hits(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Regex copy = regex;  // copies share the compiled pattern
            for (int i = 0; i < 200; ++i) {
                auto match = (i % 2 ? copy : regex).search(subject);
                if (match && match->group(1) == "abcdefghijklmnopqrstuvwxyz") ++hits[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(hits, std::vector<int>(4, 200));
}
