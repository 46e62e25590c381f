#include "Localization/TranslationTables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using Localization::Language;
using Localization::Translation;

namespace {

// The placeholders of a text, as written ("%@", "%1$@"), in a sorted multiset.
std::multiset<std::string> placeholders(std::string_view text) {
    std::multiset<std::string> found;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        std::size_t end = i + 1;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '$')) ++end;
        found.insert(std::string(text.substr(i, std::min(end + 1, text.size()) - i)));
    }
    return found;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t i = text.find(part); i != std::string_view::npos; i = text.find(part, i + part.size())) ++count;
    return count;
}

TEST(TranslationTables, EnglishTableHoldsTheKeySetInTableOrder) {
    auto english = Localization::translationList(Language::english);
    ASSERT_EQ(english.size(), 269u);
    struct Spot {
        std::size_t position;
        std::string_view key;
        std::string_view text;
    };
    for (const Spot& spot : std::vector<Spot>{
             {0, "今日时间线", "Today's timeline"},
             {52, "%@ 次", "%@"},
             {73, "Deep Work", "Deep Work"},
             {86, "退出 Tolvi", "Quit Tolvi"},
             {96, "%1$@（⌘%2$@）", "%1$@ (⌘%2$@)"},
             {205, "次进入深度工作", "entered Deep Work"},
             {268, "关闭时，重启或重新登录 Mac 后需手动打开 Tolvi，否则不会记录",
              "When off, open Tolvi yourself after restarting or logging in again, or nothing is recorded"}}) {
        EXPECT_EQ(english[spot.position].key, spot.key);
        EXPECT_EQ(english[spot.position].text, spot.text);
    }
    std::set<std::string_view> keys;
    for (const Translation& entry : english) {
        EXPECT_TRUE(keys.insert(entry.key).second) << "twice: " << entry.key;
        EXPECT_FALSE(entry.text.empty()) << entry.key;
        EXPECT_EQ(placeholders(entry.text), placeholders(entry.key)) << entry.key;
    }
    EXPECT_FALSE(keys.contains("App"));
}

// Runs over every table that has been written; languages without one yet are left out.
TEST(TranslationTables, EveryTableCoversTheKeySetWithTheKeysPlaceholdersAndLatinTerms) {
    auto english = Localization::translationList(Language::english);
    std::map<std::string_view, std::string_view> englishTexts;
    for (const Translation& entry : english) englishTexts.emplace(entry.key, entry.text);
    EXPECT_TRUE(Localization::translationList(Language::simplifiedChinese).empty());

    for (Language language : Language::allCases()) {
        auto list = Localization::translationList(language);
        if (language == Language::simplifiedChinese || list.empty()) continue;
        SCOPED_TRACE(language.rawValue());
        EXPECT_EQ(list.size(), english.size());
        std::set<std::string_view> seen;
        for (const Translation& entry : list) {
            SCOPED_TRACE(entry.key);
            EXPECT_TRUE(seen.insert(entry.key).second) << "key twice";
            auto englishText = englishTexts.find(entry.key);
            ASSERT_NE(englishText, englishTexts.end()) << "key outside the key set";
            EXPECT_FALSE(entry.text.empty());
            EXPECT_EQ(placeholders(entry.text), placeholders(entry.key));
            for (std::string_view term : {"Tolvi", "Deep Work"})
                EXPECT_EQ(occurrences(entry.text, term), occurrences(englishText->second, term)) << term;
        }
        EXPECT_EQ(seen.size(), englishTexts.size());
    }
}

TEST(TranslationTables, SimplifiedChineseDisplayTextsReplaceOnlyKeysThatNameAnotherSystem) {
    auto english = Localization::translationList(Language::english);
    for (const Translation& entry : Localization::simplifiedChineseDisplayTexts()) {
        SCOPED_TRACE(entry.key);
        EXPECT_TRUE(std::any_of(english.begin(), english.end(), [&](const Translation& e) { return e.key == entry.key; }));
        EXPECT_TRUE(entry.key.find("Mac") != std::string_view::npos || entry.key.find("Apple") != std::string_view::npos);
        EXPECT_EQ(entry.text.find("Mac"), std::string_view::npos);
        EXPECT_EQ(entry.text.find("Apple"), std::string_view::npos);
        EXPECT_EQ(placeholders(entry.text), placeholders(entry.key));
        EXPECT_EQ(occurrences(entry.text, "Tolvi"), occurrences(entry.key, "Tolvi"));
    }
    // No shown text, English or Chinese, names the other system.
    for (const Translation& entry : english) {
        EXPECT_EQ(entry.text.find("Mac"), std::string_view::npos) << entry.key;
        EXPECT_EQ(entry.text.find("Apple"), std::string_view::npos) << entry.key;
        bool namesIt = entry.key.find("Mac") != std::string_view::npos || entry.key.find("Apple") != std::string_view::npos;
        auto display = Localization::simplifiedChineseDisplayTexts();
        bool replaced = std::any_of(display.begin(), display.end(), [&](const Translation& d) { return d.key == entry.key; });
        EXPECT_EQ(namesIt, replaced) << entry.key;
    }
}

}  // namespace
