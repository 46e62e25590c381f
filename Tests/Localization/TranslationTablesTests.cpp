#include "Localization/TranslationTables.hpp"

#include "Localization/Localized.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
             {96, "%1$@（%2$@）", "%1$@ (%2$@)"},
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

TEST(TranslationTables, EveryTableCoversTheKeySetWithTheKeysPlaceholdersAndLatinTerms) {
    auto english = Localization::translationList(Language::english);
    std::map<std::string_view, std::string_view> englishTexts;
    for (const Translation& entry : english) englishTexts.emplace(entry.key, entry.text);
    EXPECT_TRUE(Localization::translationList(Language::simplifiedChinese).empty());

    for (Language language : Language::allCases()) {
        if (language == Language::simplifiedChinese) continue;
        auto list = Localization::translationList(language);
        SCOPED_TRACE(language.rawValue());
        EXPECT_EQ(list.size(), english.size());
        EXPECT_EQ(Localization::keys(language).size(), english.size() + 1);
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
            // What the English text says of this system, the translation says too: no other
            // desktop system or its model is named.
            for (std::string_view name : {"Mac", "Apple"}) EXPECT_EQ(entry.text.find(name), std::string_view::npos) << name;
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

// The first key, a key with positional placeholders and the longest key (the widgets row's, whose
// placeholders take the widget host's program and its file), as each language shows them.
TEST(TranslationTables, SpotChecksInEveryLanguage) {
    const std::array<std::string_view, 3> keys{
        "今日时间线", "连续投入 %1$@，距离 30 分钟还差 %2$@。",
        "运行 %1$@，即可把今日时间线、投入去向、连续访问长度、未进入原因与专注放到桌面上；它会打开 %2$@ 中列出的小组件。"};
    struct Spot {
        Language language;
        std::array<std::string_view, 3> texts;
    };
    const std::vector<Spot> spots{
        {Language::english,
         {"Today's timeline", "Continuous focus: %1$@; %2$@ to reach 30 minutes.",
          "Run %1$@ to put Today's timeline, Time allocation, Continuous visit length, Reasons for not entering and Focus on the desktop; it opens the widgets listed in %2$@."}},
        {Language::japanese,
         {"今日のタイムライン",
          "連続した集中は %1$@ で、30 分まであと %2$@ です。",
          "%1$@ を起動すると、今日のタイムライン、時間の使い道、連続アクセスの長さ、未到達の理由、集中をデスクトップに置けます。開くのは %2$@ に記載したウィジェットです。"}},
        {Language::traditionalChinese,
         {"今日時間軸",
          "連續投入 %1$@，距離 30 分鐘還差 %2$@。",
          "執行 %1$@，即可把今日時間軸、投入去向、連續造訪長度、未進入原因與專注放到桌面上；它會開啟 %2$@ 中列出的小工具。"}},
        {Language::korean,
         {"오늘의 타임라인",
          "연속 몰입 %1$@, 30분까지 %2$@ 남았습니다.",
          "%1$@ 프로그램을 실행하면 오늘의 타임라인, 시간 사용처, 연속 방문 길이, 진입하지 못한 이유, 집중을 데스크톱에 놓을 수 있습니다. %2$@에 나열된 위젯이 열립니다."}},
        {Language::french,
         {"Chronologie du jour",
          "Concentration continue : %1$@ ; encore %2$@ pour atteindre 30 minutes.",
          "Lancez %1$@ pour placer Chronologie du jour, Répartition du temps, Durée des visites continues, Raisons de non-entrée et Concentration sur le bureau ; il ouvre les widgets listés dans %2$@."}},
        {Language::german,
         {"Heutige Zeitleiste",
          "Durchgehender Fokus: %1$@; noch %2$@ bis 30 Minuten.",
          "Starte %1$@, um Heutige Zeitleiste, Zeitverteilung, Länge zusammenhängender Besuche, Gründe für keinen Einstieg und Fokus auf dem Desktop anzuzeigen; es öffnet die in %2$@ aufgeführten Widgets."}},
        {Language::italian,
         {"Cronologia di oggi",
          "Concentrazione continua: %1$@; mancano %2$@ per arrivare a 30 minuti.",
          "Avvia %1$@ per mettere Cronologia di oggi, Distribuzione del tempo, Durata delle visite continue, Motivi del mancato ingresso e Concentrazione sulla scrivania; apre i widget elencati in %2$@."}},
        {Language::spanish,
         {"Cronología de hoy",
          "Concentración continua: %1$@; faltan %2$@ para llegar a 30 minutos.",
          "Ejecuta %1$@ para colocar Cronología de hoy, Reparto del tiempo, Duración de las visitas continuas, Motivos de no entrada y Concentración en el escritorio; abre los widgets indicados en %2$@."}},
        {Language::brazilianPortuguese,
         {"Linha do tempo de hoje",
          "Foco contínuo: %1$@; faltam %2$@ para chegar a 30 minutos.",
          "Execute %1$@ para colocar Linha do tempo de hoje, Distribuição do tempo, Duração das visitas contínuas, Motivos de não entrada e Foco na área de trabalho; ele abre os widgets listados em %2$@."}},
        {Language::europeanPortuguese,
         {"Linha do tempo de hoje",
          "Foco contínuo: %1$@; faltam %2$@ para chegar a 30 minutos.",
          "Execute %1$@ para colocar Linha do tempo de hoje, Distribuição do tempo, Duração das visitas contínuas, Motivos de não entrada e Foco no ambiente de trabalho; abre os widgets indicados em %2$@."}},
        {Language::dutch,
         {"Tijdlijn van vandaag",
          "Doorlopende focus: %1$@; nog %2$@ tot 30 minuten.",
          "Start %1$@ om Tijdlijn van vandaag, Tijdsverdeling, Duur van doorlopende bezoeken, Redenen om niet in te stappen en Focus op het bureaublad te zetten; het opent de widgets die in %2$@ staan."}},
        {Language::danish,
         {"Dagens tidslinje",
          "Sammenhængende fokus: %1$@; %2$@ mangler for at nå 30 minutter.",
          "Start %1$@ for at placere Dagens tidslinje, Tidsfordeling, Længde af sammenhængende besøg, Årsager til ikke at komme i gang og Fokus på skrivebordet; det åbner de widgets, der står i %2$@."}},
        {Language::norwegian,
         {"Dagens tidslinje",
          "Sammenhengende fokus: %1$@; %2$@ gjenstår til 30 minutter.",
          "Start %1$@ for å plassere Dagens tidslinje, Tidsfordeling, Lengde på sammenhengende besøk, Årsaker til at du ikke kom i gang og Fokus på skrivebordet; det åpner widgetene som står i %2$@."}},
        {Language::swedish,
         {"Dagens tidslinje",
          "Sammanhängande fokus: %1$@; %2$@ kvar till 30 minuter.",
          "Starta %1$@ för att placera Dagens tidslinje, Tidsfördelning, Längd på sammanhängande besök, Orsaker till att du inte kom in och Fokus på skrivbordet; det öppnar widgetarna som står i %2$@."}},
        {Language::turkish,
         {"Bugünün zaman çizelgesi",
          "Kesintisiz odak: %1$@; 30 dakikaya %2$@ kaldı.",
          "Bugünün zaman çizelgesi, Zaman dağılımı, Kesintisiz ziyaret süresi, Girilememe nedenleri ve Odak’ı masaüstüne yerleştirmek için %1$@ programını çalıştırın; program %2$@ dosyasında listelenen araç takımlarını açar."}},
        {Language::vietnamese,
         {"Dòng thời gian hôm nay",
          "Tập trung liên tục: %1$@; còn %2$@ nữa để đạt 30 phút.",
          "Chạy %1$@ để đặt Dòng thời gian hôm nay, Phân bổ thời gian, Độ dài lượt truy cập liên tục, Lý do chưa vào được và Tập trung lên màn hình nền; chương trình mở các tiện ích có trong %2$@."}},
    };
    ASSERT_EQ(spots.size(), Language::count - 1);
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.language.rawValue());
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Localization::text(keys[i], spot.language), spot.texts[i]);
    }
}

// Whether `text` is well-formed UTF-8 without replacement characters and without the signature of
// UTF-8 read as Latin-1 or Windows-1252 and encoded again (a lead-byte letter such as "Ã" or "â"
// followed by a character from U+0080 to U+00BF, or by "€" for the bytes E2 80).
bool clean(std::string_view text) {
    char32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                           : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (length > 1 && point < smallest) return false;
        if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) || point == 0xFFFD) return false;
        if (previous >= 0xC2 && previous <= 0xF4 && ((point >= 0x80 && point <= 0xBF) || point == 0x20AC)) return false;
        previous = point;
        i += length;
    }
    return true;
}

TEST(TranslationTables, CleanUtf8CheckFindsGarbledTexts) {
    for (std::string_view good : {"Résumé", "深度工作", "Tiếng Việt", "≤15 min", "«%@»", "😀"}) EXPECT_TRUE(clean(good)) << good;
    for (std::string_view bad : {"R\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "a\xEF\xBF\xBD" "b", "RÃ©sumÃ©", "Itâ€™s"})
        EXPECT_FALSE(clean(bad)) << bad;
}

// Characters that only simplified Chinese writes; traditional Chinese writes another form of each.
constexpr std::string_view simplifiedOnly =
    "与专个为么会侧关则务动单发变号启围图圆坏坚处备复对尝层带开异当录总扰择损换数断无时显暂机权来构标栏档检没浅"
    "渐满点牵状现电盘码确离签类红线组终经结给统绪续绿缓编网胶脑获蓝装观规览计认记许设访评试话该语误请读贝败跃软"
    "载辅辑边达过还这进连适选钟链错键长闭问间随隐难页项预题颜鹅";

bool holdsAnyOf(std::string_view text, std::string_view characters) {
    for (std::size_t i = 0; i < characters.size(); i += 3)
        if (text.find(characters.substr(i, 3)) != std::string_view::npos) return true;
    return false;
}

// No text is empty or garbled, and none is the simplified Chinese key left untranslated. Japanese
// writes a few keys with the same characters on purpose; traditional Chinese shares every text that
// holds no simplified-only form.
TEST(TranslationTables, NoTextIsEmptyGarbledOrTheKeyLeftUntranslated) {
    ASSERT_EQ(simplifiedOnly.size() % 3, 0u);
    const std::set<std::string_view> sameEverywhere{"Deep Work"};
    const std::set<std::string_view> sameInJapanese{"≤15分", "(15,30]分", "(30,60]分", ">60分", "%@ 更新", "%@分", "最近",
                                                    "%1$@（%2$@）", "%@ 秒", "管理…", "三角形", "琥珀", "正常"};
    for (Language language : Language::allCases()) {
        if (language == Language::simplifiedChinese) continue;
        SCOPED_TRACE(language.rawValue());
        for (const Translation& entry : Localization::translationList(language)) {
            SCOPED_TRACE(entry.key);
            EXPECT_FALSE(entry.text.empty());
            EXPECT_TRUE(clean(entry.text));
            if (language == Language::traditionalChinese) {
                EXPECT_FALSE(holdsAnyOf(entry.text, simplifiedOnly)) << entry.text;
                continue;
            }
            if (entry.text != entry.key) continue;
            EXPECT_TRUE(sameEverywhere.contains(entry.key) ||
                        (language == Language::japanese && sameInJapanese.contains(entry.key)))
                << "left untranslated";
        }
    }
}

}  // namespace
