#include "Localization/Term.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Localization::Language;
using Localization::Term;

namespace {

TEST(Term, FormsPerLanguage) {
    ASSERT_EQ(Term::allCases().size(), 2u);
    EXPECT_EQ(Term::allCases()[0], Term::product);
    EXPECT_EQ(Term::allCases()[1], Term::deepWork);
    EXPECT_EQ(Term(Term::product).english(), "Tolvi");
    EXPECT_EQ(Term(Term::deepWork).english(), "Deep Work");
    for (Language language : {Language::simplifiedChinese, Language::traditionalChinese}) {
        EXPECT_EQ(Term(Term::product).name(language), "托维");
        EXPECT_EQ(Term(Term::deepWork).name(language), "深度工作");
    }
    EXPECT_EQ(Term(Term::product).name(Language::japanese), "トルヴィ");
    EXPECT_EQ(Term(Term::deepWork).name(Language::japanese), "ディープワーク");
    for (Language language : {Language::english, Language::korean, Language::german, Language::vietnamese}) {
        EXPECT_EQ(Term(Term::product).name(language), "Tolvi");
        EXPECT_EQ(Term(Term::deepWork).name(language), "Deep Work");
    }
}

TEST(Term, ReplacesTermsAndTheSpaceThatJoinsThemToCjkText) {
    struct Case {
        Language language;
        std::string_view text;
        std::string_view expected;
    };
    const std::vector<Case> cases{
        {Language::simplifiedChinese, "退出 Tolvi", "退出托维"},
        {Language::simplifiedChinese, "Tolvi 设置", "托维设置"},
        {Language::simplifiedChinese, "Tolvi，%@", "托维，%@"},
        {Language::simplifiedChinese, "其中 Deep Work", "其中深度工作"},
        {Language::simplifiedChinese, "%@。活动照常记录，但暂时无法判断 Deep Work。", "%@。活动照常记录，但暂时无法判断深度工作。"},
        // Next to a placeholder, a Latin letter or a digit the space stays.
        {Language::simplifiedChinese, "%@ Deep Work", "%@ 深度工作"},
        {Language::simplifiedChinese, "打开 Tolvi to sync", "打开托维 to sync"},
        {Language::simplifiedChinese, "Deep Work 30 分", "深度工作 30 分"},
        // Only one space directly between the term and a CJK character is absorbed.
        {Language::simplifiedChinese, "其中  Deep Work", "其中  深度工作"},
        {Language::simplifiedChinese, "其中 deep work", "其中 deep work"},
        {Language::simplifiedChinese, "Tolvi，%1$@，本次 Deep Work %2$@（小时:分钟）",
         "托维，%1$@，本次深度工作 %2$@（小时:分钟）"},
        {Language::simplifiedChinese, "Tolvi Tolvi", "托维 托维"},
        {Language::traditionalChinese, "結束 Tolvi", "結束托维"},
        {Language::japanese, "Tolvi を終了", "トルヴィを終了"},
        {Language::japanese, "うち Deep Work", "うちディープワーク"},
        {Language::korean, "Tolvi 종료", "Tolvi 종료"},
        {Language::english, "Quit Tolvi", "Quit Tolvi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language.rawValue()) + " " + std::string(c.text));
        EXPECT_EQ(Term::name(c.text, c.language), c.expected);
        // A second call is answered from the cache with the same text.
        EXPECT_EQ(Term::name(c.text, c.language), c.expected);
    }
}

TEST(Term, CachesOnlyChineseAndJapaneseTexts) {
    const std::string text = "缓存检查 Tolvi";
    std::size_t before = Term::cachedCount(Language::simplifiedChinese);
    EXPECT_EQ(Term::name(text, Language::simplifiedChinese), "缓存检查托维");
    EXPECT_EQ(Term::cachedCount(Language::simplifiedChinese), before + 1);
    EXPECT_EQ(Term::name(text, Language::simplifiedChinese), "缓存检查托维");
    EXPECT_EQ(Term::cachedCount(Language::simplifiedChinese), before + 1);

    std::size_t japanese = Term::cachedCount(Language::japanese);
    std::size_t traditional = Term::cachedCount(Language::traditionalChinese);
    EXPECT_EQ(Term::name("韩国语 Tolvi", Language::korean), "韩国语 Tolvi");
    EXPECT_EQ(Term::name("English Tolvi", Language::english), "English Tolvi");
    EXPECT_EQ(Term::cachedCount(Language::korean), 0u);
    EXPECT_EQ(Term::cachedCount(Language::english), 0u);
    EXPECT_EQ(Term::cachedCount(Language::japanese), japanese);
    EXPECT_EQ(Term::cachedCount(Language::traditionalChinese), traditional);
}

TEST(Term, ConcurrentFirstUseGivesOneAnswer) {
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i) texts.push_back("并发 " + std::to_string(i) + " 次 Deep Work 与 Tolvi");
    std::vector<std::thread> threads;
    std::vector<std::vector<std::string>> results(4);
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&texts, &result = results[t]] {
            for (const std::string& text : texts) result.push_back(Term::name(text, Language::simplifiedChinese));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(result[i], "并发 " + std::to_string(i) + " 次深度工作与托维");
    }
}

}  // namespace
