#include "Localization/Localized.hpp"

#include "Localization/Term.hpp"
#include "Localization/TranslationTables.hpp"

#include "PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Localization::Language;
using Localization::localized;

namespace {

TEST(Localized, QuitTextInEveryLanguage) {
    {
        PreferenceScope chinese(Language::simplifiedChinese);
        EXPECT_EQ(localized("退出 Tolvi"), "退出托维");
        EXPECT_EQ(localized("Tolvi 设置"), "托维设置");
    }
    {
        PreferenceScope english(Language::english);
        EXPECT_EQ(localized("退出 Tolvi"), "Quit Tolvi");
    }
    for (Language language : Language::allCases()) {
        if (language == Language::simplifiedChinese) continue;
        SCOPED_TRACE(language.rawValue());
        PreferenceScope chosen(language);
        std::string expected = "Quit Tolvi";
        for (const Localization::Translation& entry : Localization::translationList(language)) {
            if (entry.key == "退出 Tolvi") expected = Localization::Term::name(entry.text, language);
        }
        EXPECT_EQ(localized("退出 Tolvi"), expected);
    }
}

TEST(Localized, JapaneseTextsSpellTheTermsInKatakanaButNotTheArguments) {
    PreferenceScope japanese(Language::japanese);
    EXPECT_EQ(localized("退出 Tolvi"), "トルヴィを終了");
    EXPECT_EQ(localized("Tolvi 设置"), "トルヴィ設定");
    EXPECT_EQ(localized("今日 Deep Work"), "今日のディープワーク");
    EXPECT_EQ(localized("切到 %@", "Tolvi"), "Tolvi に切り替え");
}

TEST(Localized, UnknownKeysComeBackUnchangedAndAppIsEverywhere) {
    for (Language language : Language::allCases()) {
        SCOPED_TRACE(language.rawValue());
        PreferenceScope chosen(language);
        EXPECT_EQ(localized("没有这个键 %@ 与 %1$@"), "没有这个键 %@ 与 %1$@");
        EXPECT_EQ(localized("App"), "App");
        EXPECT_FALSE(localized("今日时间线").empty());
    }
}

TEST(Localized, ArgumentsAreInsertedInOnePass) {
    PreferenceScope english(Language::english);
    // The arguments are inserted as they stand: never looked up, never read for placeholders.
    EXPECT_EQ(localized("%1$@（%2$@）", "设置", "Ctrl+1"), "设置 (Ctrl+1)");
    EXPECT_EQ(localized("切到 %@", "%@ and %1$@"), "Switched to %@ and %1$@");
    EXPECT_EQ(localized("连续投入 %1$@，距离 30 分钟还差 %2$@。", "12m", "18m"),
              "Continuous focus: 12m; 18m to reach 30 minutes.");
    EXPECT_EQ(localized("%1$@ 项 · 共 %2$@ · 活跃 %3$@ 天", "3", "1h", "2"), "3 items · 1h total · 2 days active");
    EXPECT_EQ(localized("其他 %@ 个活动", "4"), "4 other activities");
    // Keys no table holds are formatted as they are written.
    EXPECT_EQ(localized("%2$@、%1$@、%@、%@", "a", "b"), "b、a、a、b");
    EXPECT_EQ(localized("%@ 100%% 与 %", "x"), "x 100% 与 %");
    // A placeholder without its argument stays as written.
    EXPECT_EQ(localized("%@ 与 %@ 与 %3$@ 与 %0$@", "x"), "x 与 %@ 与 %3$@ 与 %0$@");
    // Without arguments nothing is formatted.
    EXPECT_EQ(localized("%@ 100%%"), "%@ 100%%");
    EXPECT_EQ(localized("%@ 次"), "%@");
}

TEST(Localized, ChineseArgumentsAreNotRespelled) {
    PreferenceScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(localized("Tolvi，%@", "Tolvi 日志"), "托维，Tolvi 日志");
    EXPECT_EQ(localized("%@。活动照常记录，但暂时无法判断 Deep Work。", "模型不可用"),
              "模型不可用。活动照常记录，但暂时无法判断深度工作。");
}

TEST(Localized, ExplicitLanguageIgnoresThePreference) {
    PreferenceScope korean(Language::korean);
    EXPECT_EQ(Localization::text("退出 Tolvi", Language::simplifiedChinese), "退出托维");
    EXPECT_EQ(Localization::text("退出 Tolvi", Language::english), "Quit Tolvi");
    EXPECT_EQ(Localization::text("%@ 次", Language::english), "%@");
}

TEST(Localized, SimplifiedChineseShowsWhatIsTrueOfThisSystem) {
    PreferenceScope chinese(Language::simplifiedChinese);
    EXPECT_EQ(localized("这台 Mac 不支持 Apple Intelligence"), "这台电脑没有受支持的端侧模型");
    EXPECT_EQ(localized("登录 Mac 时自动打开 Tolvi"), "登录电脑时自动打开托维");
    Localization::setPreference(Language::english);
    EXPECT_EQ(localized("这台 Mac 不支持 Apple Intelligence"), "This computer has no supported on-device model");
    EXPECT_EQ(localized("登录 Mac 时自动打开 Tolvi"), "Tolvi opens when you log in to this computer");
}

TEST(Localized, LookupRecordsCollectTheKeysOfTheirThreadWhileTheyLive) {
    localized("退出 Tolvi");  // before any record: collected by none
    Localization::LookupRecord outer;
    localized("退出 Tolvi");
    localized("%@ 次", "3");
    {
        Localization::LookupRecord inner;
        Localization::text("Tolvi 设置", Language::english);
        EXPECT_EQ(inner.keys(), (std::vector<std::string>{"Tolvi 设置"}));
    }
    localized("没有这个键");
    std::vector<std::string> otherThread;
    std::thread([&] {
        localized("退出 Tolvi");
        Localization::LookupRecord own;
        localized("其中 Deep Work");
        otherThread = own.keys();
    }).join();
    EXPECT_EQ(outer.keys(), (std::vector<std::string>{"退出 Tolvi", "%@ 次", "没有这个键"}));
    EXPECT_EQ(otherThread, (std::vector<std::string>{"其中 Deep Work"}));
}

TEST(Localized, KeysOfTheEffectiveTables) {
    EXPECT_TRUE(Localization::keys(Language::simplifiedChinese).empty());
    for (Language language : Language::allCases()) {
        if (language == Language::simplifiedChinese || Localization::translationList(language).empty()) continue;
        SCOPED_TRACE(language.rawValue());
        auto keys = Localization::keys(language);
        EXPECT_EQ(keys.size(), 270u);
        EXPECT_TRUE(keys.contains("App"));
        EXPECT_TRUE(keys.contains("退出 Tolvi"));
    }
}

// Tables of this test's own: a Japanese table that lacks a key, and one that brings its own "App".
const std::vector<Localization::Translation> englishList{
    {"退出 Tolvi", "Quit Tolvi"}, {"Tolvi 设置", "Tolvi Settings"}, {"其中 Deep Work", "Includes Deep Work"}};
const std::vector<Localization::Translation> japaneseList{{"Tolvi 设置", "Tolvi 設定"}, {"其中 Deep Work", "うち Deep Work"}};
const std::vector<Localization::Translation> koreanList{{"App", "앱"}, {"退出 Tolvi", "Tolvi 종료"}};

Localization::Translations ownTables() {
    return Localization::Translations(
        [](Language language) -> std::span<const Localization::Translation> {
            switch (language) {
                case Language::english: return englishList;
                case Language::japanese: return japaneseList;
                case Language::korean: return koreanList;
                default: return {};
            }
        },
        {});
}

TEST(Translations, FoundTextsHaveTheirTermsReplacedButTheEnglishFallbackDoesNot) {
    Localization::Translations tables = ownTables();
    EXPECT_EQ(tables.text("Tolvi 设置", Language::japanese), "トルヴィ設定");
    EXPECT_EQ(tables.text("其中 Deep Work", Language::japanese), "うちディープワーク");
    EXPECT_EQ(tables.text("退出 Tolvi", Language::japanese), "Quit Tolvi");
    EXPECT_EQ(tables.text("退出 Tolvi", Language::korean), "Tolvi 종료");
    EXPECT_EQ(tables.text("退出 Tolvi", Language::simplifiedChinese), "退出托维");
    EXPECT_EQ(tables.text("不在表里", Language::japanese), "不在表里");
}

TEST(Translations, EveryTableGetsAppUnlessItHasItsOwn) {
    Localization::Translations tables = ownTables();
    EXPECT_EQ(tables.text("App", Language::japanese), "App");
    EXPECT_EQ(tables.text("App", Language::korean), "앱");
    EXPECT_EQ(tables.text("App", Language::german), "App");
    EXPECT_EQ(tables.keys(Language::english).size(), 4u);
    EXPECT_EQ(tables.keys(Language::japanese).size(), 3u);
    EXPECT_EQ(tables.keys(Language::korean).size(), 2u);
    EXPECT_EQ(tables.keys(Language::german).size(), 1u);
    EXPECT_TRUE(tables.keys(Language::simplifiedChinese).empty());
}

}  // namespace
