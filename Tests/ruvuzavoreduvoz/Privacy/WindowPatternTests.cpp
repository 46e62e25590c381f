#include "ruvuzavoreduvoz/Privacy/Incognito.hpp"
#include "ruvuzavoreduvoz/Privacy/WindowPattern.hpp"

#include <gtest/gtest.h>

namespace {

using ruvuzavoreduvoz::Incognito;
using ruvuzavoreduvoz::WindowPattern;

TEST(WindowPattern, ParsesRuleTexts) {
    struct Case {
        const char* text;
        std::optional<WindowPattern> expected;
    };
    const Case cases[] = {
        {"  Safari :: Bank Login ", WindowPattern{"safari", "bank login"}},
        {"Slack::", WindowPattern{"slack", ""}},
        {"::Secret Plan", WindowPattern{std::nullopt, "secret plan"}},
        {"Just Text", WindowPattern{std::nullopt, "just text"}},
        {"a::b::c", WindowPattern{"a", "b::c"}},  // split at the first separator
        {"\n ÉCRAN \t", WindowPattern{std::nullopt, "écran"}},
        {"::", std::nullopt},
        {" :: ", std::nullopt},
        {"   \n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowPattern::parse(c.text), c.expected) << c.text;
}

TEST(WindowPattern, IncludesFollowsScopedThenUnscopedPatterns) {
    const auto patterns = [](std::vector<std::string> texts) { return WindowPattern::parseAll(texts); };
    struct Case {
        std::vector<std::string> rules;
        const char* app;
        const char* title;
        bool included;
    };
    const Case cases[] = {
        {{}, "safari", "anything", true},
        {{"mail::inbox"}, "safari", "anything", true},            // only scoped to another application
        {{"safari::docs"}, "safari", "google docs", true},
        {{"safari::docs"}, "safari", "news", false},
        {{"safari::"}, "safari", "news", true},                  // empty title part: every window
        {{"safari::docs", "news"}, "safari", "news", false},     // a scoped pattern hides the unscoped one
        {{"mail::inbox", "news"}, "safari", "daily news", true}, // unscoped patterns decide
        {{"news"}, "newsreader", "front page", true},            // found in the application name
        {{"news"}, "safari", "front page", false},
        {{"  ", "::"}, "safari", "x", true},                     // no usable pattern at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPattern::includes(patterns(c.rules), c.app, c.title), c.included)
            << c.app << " / " << c.title << " (" << c.rules.size() << " rules)";
}

TEST(WindowPattern, MatchesWithAndWithoutApplicationPart) {
    EXPECT_TRUE(WindowPattern::parse("chrome::")->matches("google chrome", ""));
    EXPECT_FALSE(WindowPattern::parse("chrome::bank")->matches("google chrome", "news"));
    EXPECT_TRUE(WindowPattern::parse("bank")->matches("safari", "my bank"));
    EXPECT_TRUE(WindowPattern::parse("fari")->matches("safari", ""));
}

TEST(Incognito, RecognisesPrivateWindowsByTitleOrIdentifier) {
    struct Case {
        const char* title;
        std::optional<std::string_view> identifier;
        bool isPrivate;
    };
    const Case cases[] = {
        {"Neuer Tab - PRIVATES FENSTER", std::nullopt, true},        // capitals
        {"Google - Incognito", std::nullopt, true},
        {"Startseite (Privatemodus)", std::nullopt, false},
        {"Superincognitoish page", std::nullopt, true},             // inside a longer word
        {"Nova guia - Navegac\u0327a\u0303o privada", std::nullopt, true},  // decomposed accents
        {"Navigation Privée", std::nullopt, true},
        {"新标签页 - 无痕模式", std::nullopt, true},
        {"Новая вкладка — Инкогнито", std::nullopt, true},           // Cyrillic capitals
        {"Ordinary page", std::string_view("mainWindow-INCOGNITO-1"), true},
        {"Ordinary page", std::string_view("PrivateBrowsingWindow"), true},
        {"Ordinary page", std::string_view("main"), false},
        {"Ordinary page", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Incognito::isPrivate(c.title, c.identifier), c.isPrivate) << c.title;
}

TEST(Incognito, EveryKeywordIsLowerCaseAndRecognisedInATitle) {
    std::set<std::string_view> distinct(Incognito::keywords.begin(), Incognito::keywords.end());
    EXPECT_EQ(distinct.size(), Incognito::keywords.size());
    for (std::string_view keyword : Incognito::keywords)
        EXPECT_TRUE(Incognito::isPrivate("Tab — " + std::string(keyword) + " — Browser")) << keyword;
}

}  // namespace
