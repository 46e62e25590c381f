#include "Platform/Foundation/Text.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace Platform::Text;

namespace {

const std::string eAcute = "\xC3\xA9";          // é, precomposed
const std::string eCombining = "e\xCC\x81";     // e + U+0301
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // ZWJ sequence
const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // two regional indicators
const std::string thumbsDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";  // emoji + skin tone modifier

}  // namespace

TEST(TextCanonical, PrecomposedAndDecomposedAreOneText) {
    EXPECT_TRUE(canonicallyEqual(eAcute, eCombining));
    EXPECT_EQ(canonicalCompare(eAcute, eCombining), std::strong_ordering::equal);
    EXPECT_EQ(canonicalHash(eAcute), canonicalHash(eCombining));
    EXPECT_EQ(normalized(eCombining), eAcute);
    EXPECT_FALSE(canonicallyEqual(eAcute, "e"));
    EXPECT_FALSE(canonicallyEqual("abc", "abd"));

    // Both forms sort by the scalars of the composed form: U+00E9 lies after "z", before "ö".
    for (const std::string& form : {eAcute, eCombining}) {
        EXPECT_EQ(canonicalCompare("z", form), std::strong_ordering::less);
        EXPECT_EQ(canonicalCompare(form, "\xC3\xB6"), std::strong_ordering::less);
    }

    std::unordered_set<std::string, CanonicalHash, CanonicalEqual> set{eAcute, eCombining, "e"};
    EXPECT_EQ(set.size(), 2u);
    std::set<std::string, CanonicalLess> ordered{eCombining, "z", eAcute, "a"};
    EXPECT_EQ(std::vector<std::string>(ordered.begin(), ordered.end()),
              (std::vector<std::string>{"a", "z", eCombining}));  // the first form stored is kept
}

TEST(TextCanonical, OptionalTextsAndListsCompareByCanonicalEquivalence) {
    using Optional = std::optional<std::string>;
    EXPECT_TRUE(canonicallyEqual(Optional(eAcute), Optional(eCombining)));
    EXPECT_TRUE(canonicallyEqual(Optional(), Optional()));
    EXPECT_FALSE(canonicallyEqual(Optional(""), Optional()));  // present and empty is not absent
    EXPECT_FALSE(canonicallyEqual(Optional(), Optional("")));
    EXPECT_FALSE(canonicallyEqual(Optional(eAcute), Optional("e")));

    using List = std::vector<std::string>;
    EXPECT_TRUE(canonicallyEqual(List{"a", eAcute}, List{"a", eCombining}));
    EXPECT_TRUE(canonicallyEqual(List{}, List{}));
    EXPECT_FALSE(canonicallyEqual(List{"a", eAcute}, List{eAcute, "a"}));  // order counts
    EXPECT_FALSE(canonicallyEqual(List{"a"}, List{"a", ""}));              // so does length
}

TEST(TextUtf8, RepairInPlaceRepairsEveryHeldText) {
    std::string text = "a\xFF";
    repairInPlace(text);
    EXPECT_EQ(text, "a\xEF\xBF\xBD");
    std::optional<std::string> absent;
    repairInPlace(absent);
    EXPECT_EQ(absent, std::nullopt);
    std::optional<std::string> present = std::string("\xC3");
    repairInPlace(present);
    EXPECT_EQ(present, "\xEF\xBF\xBD");
    std::vector<std::string> texts{eAcute, "\x80x"};
    repairInPlace(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{eAcute, "\xEF\xBF\xBDx"}));
}

TEST(TextCanonical, ContainmentMatchesEquivalentFormsOnClusterBoundaries) {
    struct Case {
        std::string text, part;
        bool contained;
    } cases[] = {
        {"navigation priv" + eAcute + "e", "priv" + eCombining + "e", true},
        {"navigation priv" + eCombining + "e", "priv" + eAcute, true},
        {"caf" + eCombining, "cafe", false},  // would split the accented letter
        {"abc", "", true},
        {"abc", "abd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(containsCanonically(c.text, c.part), c.contained) << c.text << " / " << c.part;
    }
}

TEST(TextUnits, CountsClustersScalarsAndBytesApart) {
    struct Case {
        std::string text;
        std::size_t clusters, scalars;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {eCombining, 1, 2},
        {"\r\n", 1, 2},
        {family, 1, 5},
        {flag, 1, 2},
        {thumbsDark, 1, 2},
        {"a" + family + "b", 3, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.clusters) << c.text;
        EXPECT_EQ(scalarCount(c.text), c.scalars) << c.text;
        EXPECT_EQ(graphemes(c.text).size(), c.clusters) << c.text;
    }
}

TEST(TextUnits, GraphemePrefixKeepsWholeEmoji) {
    const std::vector<std::string> emoji = {family, flag, thumbsDark};
    std::string text, expected;
    for (int i = 0; i < 81; ++i) {
        text += emoji[i % 3];
        if (i < 80) expected += emoji[i % 3];
    }
    ASSERT_EQ(graphemeCount(text), 81u);
    EXPECT_EQ(graphemePrefix(text, 80), expected);
    EXPECT_EQ(graphemeCount(graphemePrefix(text, 80)), 80u);
    EXPECT_EQ(graphemePrefix(text, 200), text);
    EXPECT_EQ(graphemePrefix(text, 0), "");
    EXPECT_EQ(graphemePrefix("ab" + eCombining + "c", 3), "ab" + eCombining);
    EXPECT_EQ(scalarPrefix("ab" + eCombining + "c", 3), "abe");
}

// Texts mixing ASCII with the scalars that join clusters across their neighbours (marks, joiners,
// prepended and spacing marks, regional indicators, jamo, keycaps), white space of both kinds and
// ill-formed bytes.
namespace {
std::vector<std::string> mixedTexts(bool wellFormed) {
    std::vector<std::string> pieces = {"a", "Z", "#", "1", " ", "\t", "\r", "\n", "\r\n", "\xCC\x81",
                                       "\xE2\x80\x8D", family, flag, "\xF0\x9F\x87\xAB", "\xC2\xA0",
                                       "\xD8\x80", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "\xEA\xB0\x80",
                                       "\xE1\x84\x80", "\xE1\x85\xA1", "\xEF\xB8\x8F", "\xE2\x83\xA3",
                                       "\xE0\xB8\xB3", "\xC2\x85", "\xE3\x80\x80", thumbsDark};
    if (!wellFormed) pieces.insert(pieces.end(), {"\xFF", "\xE2\x82", "\xC3"});
    std::mt19937 random(5);
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const std::size_t count = 1 + random() % 12;
        for (std::size_t j = 0; j < count; ++j) text += pieces[random() % pieces.size()];
        texts.push_back(std::move(text));
    }
    return texts;
}
}  // namespace

// A text no longer than the count is kept whole, as the break iterator over it would keep it.
TEST(TextUnits, GraphemePrefixOfAShortTextIsTheClustersOfTheWholeText) {
    for (const std::string& text : mixedTexts(false)) {
        std::size_t whole = 0;
        for (std::string_view cluster : graphemes(text)) whole += cluster.size();
        for (std::size_t count : {text.size(), text.size() + 3}) EXPECT_EQ(graphemePrefix(text, count).size(), whole) << text;
    }
}

TEST(TextUnits, BoundedBytesCutsBetweenScalars) {
    const std::string euro = "\xE2\x82\xAC";  // 3 bytes
    const std::string grin = "\xF0\x9F\x98\x80";  // 4 bytes
    struct Case {
        std::string text;
        std::int64_t limit;
        std::string expected;
    } cases[] = {
        {"abc", 3, "abc"},
        {euro + euro, 5, euro},
        {grin, 3, ""},
        {"a" + euro, 3, "a"},
        {eCombining, 1, "e"},  // may split a cluster, never a scalar
        {"abc", 0, ""},
        {"abc", -7, ""},
        {"abc", INT64_MAX, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boundedBytes(c.text, c.limit), c.expected) << c.text << " limit " << c.limit;
    }
}

TEST(TextUtf8, RepairReplacesMaximalSubparts) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"plain " + eAcute, "plain " + eAcute},
        // The standard example: F1 80 80 | E1 80 | C2 | b | 80 | c | 80 | BF | d
        {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        {"\xC0\xAF", fffd + fffd},                // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},     // surrogate
        {"ok\xE2\x82", "ok" + fffd},              // truncated at the end
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairUtf8(c.input), c.expected);
        EXPECT_EQ(isValidUtf8(c.input), c.input == c.expected);
        EXPECT_TRUE(isValidUtf8(repairUtf8(c.input)));
    }
    // Ill-formed input reads as its repaired form everywhere.
    EXPECT_EQ(scalarCount("a\xE1\x80" "b"), 3u);
    EXPECT_EQ(lowercased("A\xFF"), "a" + fffd);
}

namespace {

// Well-formed UTF-8 by the table of byte ranges, one sequence at a time.
bool wellFormedByTable(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int trailing = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) trailing = 1;
        else if (lead == 0xE0) trailing = 2, low = 0xA0;
        else if (lead == 0xED) trailing = 2, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) trailing = 2;
        else if (lead == 0xF0) trailing = 3, low = 0x90;
        else if (lead == 0xF4) trailing = 3, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) trailing = 3;
        else return false;
        for (int k = 1; k <= trailing; ++k) {
            if (i + static_cast<std::size_t>(k) >= text.size()) return false;
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if (next < low || next > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        i += static_cast<std::size_t>(trailing) + 1;
    }
    return true;
}

}  // namespace

// Every run of four bytes drawn from the values at the edges of the ranges, placed across a boundary
// of 16 bytes, right before the end of a text whose length is a multiple of 16, and just past one:
// the validator judges each as the byte-range table does.
TEST(TextUtf8, ValidityAgreesWithTheByteRangesAtEveryPlace) {
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFF};
    const struct Place {
        std::size_t before, after;
    } places[] = {{14, 16}, {12, 0}, {13, 0}, {0, 0}, {30, 3}};
    std::size_t disagreements = 0;
    std::string text;
    for (const unsigned char a : edges)
        for (const unsigned char b : edges)
            for (const unsigned char c : edges)
                for (const unsigned char d : edges)
                    for (const Place& place : places) {
                        text.assign(place.before, 'a');
                        text += static_cast<char>(a);
                        text += static_cast<char>(b);
                        text += static_cast<char>(c);
                        text += static_cast<char>(d);
                        text.append(place.after, 'z');
                        if (isValidUtf8(text) != wellFormedByTable(text) && ++disagreements <= 5)
                            ADD_FAILURE() << "bytes " << std::hex << int{a} << ' ' << int{b} << ' ' << int{c} << ' '
                                          << int{d} << std::dec << " after " << place.before << " bytes";
                    }
    EXPECT_EQ(disagreements, 0u);
}

// Long texts: a fault anywhere in many blocks of valid mixed text is found, wherever it lies.
TEST(TextUtf8, FaultsAreFoundAnywhereInALongText) {
    std::string valid;
    while (valid.size() < 5000) valid += "ab " + eAcute + "\xE4\xBD\xA0\xF0\x9F\x91\x8D" + family;
    EXPECT_TRUE(isValidUtf8(valid));
    const std::string faults[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82", "\xFF"};
    for (const std::string& fault : faults)
        for (const std::size_t at : {std::size_t{0}, std::size_t{1023}, std::size_t{1024}, std::size_t{2049},
                                     valid.size()}) {
            std::string text = valid;
            // Inserted between whole scalars: find the start of a scalar at or before `at`.
            std::size_t place = at;
            while (place > 0 && place < text.size() && (static_cast<unsigned char>(text[place]) & 0xC0) == 0x80)
                --place;
            text.insert(place, fault);
            EXPECT_FALSE(isValidUtf8(text)) << "fault inserted at " << place;
        }
}

TEST(TextCase, RootMappingsIgnoreTheUserLocale) {
    EXPECT_EQ(lowercased("\xC3\x80" "BC DEF"), "\xC3\xA0" "bc def");  // ÀBC DEF
    EXPECT_EQ(lowercased("I"), "i");                                  // not dotless under any locale
    EXPECT_EQ(lowercased("\xC4\xB0"), "i\xCC\x87");                   // İ -> i + U+0307
    EXPECT_EQ(uppercased("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(caseFolded("Stra\xC3\x9F" "e"), "strasse");
}

TEST(TextCase, AsciiLoweringTouchesOnlyTheLettersAToZ) {
    EXPECT_EQ(asciiLowercased("HTTPS://\xC3\x80" "B.Example/[Z]@"), "https://\xC3\x80" "b.example/[z]@");
    EXPECT_EQ(asciiLowercased("\xC4\xB0I"), "\xC4\xB0i");  // İ stays, I is i
    EXPECT_EQ(asciiLowercased(""), "");
    EXPECT_EQ(asciiLower('@'), '@');
    EXPECT_EQ(asciiLower('['), '[');
}

TEST(TextCase, CaseInsensitiveComparisonUsesFullFolding) {
    struct Case {
        std::string a, b;
        std::strong_ordering order;
    } cases[] = {
        {"Stra\xC3\x9F" "e", "STRASSE", std::strong_ordering::equal},
        {"AXButton", "axbutton", std::strong_ordering::equal},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9" "T" + eCombining, std::strong_ordering::equal},  // Été
        {"apple", "Banana", std::strong_ordering::less},
        {"e", eAcute, std::strong_ordering::less},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareIgnoringCase(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(compareIgnoringCase(c.b, c.a), 0 <=> compareIgnoringCase(c.a, c.b)) << c.a;
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
    }
}

TEST(TextCase, LocalizedContainment) {
    struct Case {
        std::string text, part, locale;
        bool contained;
    } cases[] = {
        {"Keychain Access", "KEYCHAIN", "en_US", true},
        {"Stra\xC3\x9F" "enbahn", "STRASSE", "de_DE", true},
        {"TITLE", "title", "en_US", true},
        {"TITLE", "title", "tr_TR", false},  // Turkish I lowers to dotless i
        {"\xC4\xB0STANBUL", "istanbul", "tr_TR", true},
        {"caf" + eAcute, "CAFE", "en_US", false},   // accents count
        {"caf" + eCombining, "CAF" "\xC3\x89", "en_US", true},
        {"caf" + eCombining, "cafe", "en_US", false},
        {"abc", "", "en_US", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localizedContainsIgnoringCase(c.text, c.part, c.locale), c.contained)
            << c.text << " / " << c.part << " / " << c.locale;
    }
}

TEST(TextCase, ContainsIgnoringCaseTakesTheAsciiPathOnlyForAsciiTexts) {
    EXPECT_TRUE(containsIgnoringCase("msg-Bubble", "BUBBLE"));
    EXPECT_TRUE(containsIgnoringCase("anything", ""));
    EXPECT_FALSE(containsIgnoringCase("anything", "thing-"));
    EXPECT_TRUE(containsIgnoringCase("\xC3\x9C" "BER", "\xC3\xBC" "ber"));
    EXPECT_FALSE(containsIgnoringCase("\xC3\x9C" "ber", ""));
}

TEST(TextSpace, ClassesAndTrimming) {
    const std::string nbsp = "\xC2\xA0", lineSep = "\xE2\x80\xA8", ideographic = "\xE3\x80\x80",
                      zwsp = "\xE2\x80\x8B", nel = "\xC2\x85";
    EXPECT_EQ(trim("\t\n " + nbsp + "hello  world" + lineSep + ideographic + nel + "\r"), "hello  world");
    EXPECT_EQ(trim(zwsp + "x" + zwsp), zwsp + "x" + zwsp);  // not white space
    EXPECT_EQ(trim(" \n\t "), "");
    EXPECT_EQ(trimEnd("  body \t\n", CharacterClass::whitespaces), "  body \t\n");
    EXPECT_EQ(trimEnd("  body \t", CharacterClass::whitespaces), "  body");
    EXPECT_EQ(trimStart(" \xFF" "x"), "\xFF" "x");  // ill-formed bytes are not white space

    struct Case {
        char32_t scalar;
        bool trimmable, whitespaces, newline, whiteSpace;
    } cases[] = {
        {U' ', true, true, false, true},
        {U'\t', true, true, false, true},
        {U'\n', true, false, true, true},
        {0x85, true, false, true, true},
        {0xA0, true, true, false, true},
        {0x2029, true, false, true, true},
        {0x200B, false, false, false, false},
        {0x1C, false, false, false, false},
        {U'x', false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isMember(c.scalar, CharacterClass::whitespacesAndNewlines), c.trimmable) << static_cast<unsigned>(c.scalar);
        EXPECT_EQ(isMember(c.scalar, CharacterClass::whitespaces), c.whitespaces) << static_cast<unsigned>(c.scalar);
        EXPECT_EQ(isMember(c.scalar, CharacterClass::newlines), c.newline) << static_cast<unsigned>(c.scalar);
        EXPECT_EQ(isWhiteSpace(c.scalar), c.whiteSpace) << static_cast<unsigned>(c.scalar);
    }

    // Texts with ASCII ends that are kept are returned whole: the same as trimming each end in turn.
    const std::string trimmed[] = {"x", " ", "\t", "a b", "a\u00A0", "\u00A0a", "a \n", "\x1F" "a\x1F", "\xFF" "a", "a\xC3",
                                   "a\u2028", "\u3000 a \u3000", "ab\u200B", "a\x0B", "\x85" "a"};
    for (const CharacterClass characterClass : {CharacterClass::whitespacesAndNewlines, CharacterClass::whitespaces,
                                                CharacterClass::newlines, CharacterClass::whiteSpace})
        for (const std::string& text : trimmed)
            EXPECT_EQ(trim(text, characterClass), trimEnd(trimStart(text, characterClass), characterClass))
                << text << " " << static_cast<int>(characterClass);

    // ASCII is answered without the property table: every one of its scalars as the table says.
    for (char32_t scalar = 0; scalar < 0x80; ++scalar)
        EXPECT_EQ(isWhiteSpace(scalar), u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE))
            << static_cast<unsigned>(scalar);

    EXPECT_EQ(split("a\r\nb" + lineSep + "c\n\n", CharacterClass::newlines),
              (std::vector<std::string_view>{"a", "b", "c"}));
}

// Words cut the text only where the break iterator over the whole text finds cluster boundaries.
TEST(TextSpace, WordsAgreeWithTheClustersOfTheWholeText) {
    for (const std::string& text : mixedTexts(false)) {
        std::vector<std::string_view> expected;
        std::size_t start = 0, wordStart = 0;
        for (std::string_view cluster : graphemes(text)) {
            std::size_t offset = start;
            if (isWhiteSpace(nextScalar(text, offset))) {
                if (start > wordStart) expected.push_back(std::string_view(text).substr(wordStart, start - wordStart));
                wordStart = start + cluster.size();
            }
            start += cluster.size();
        }
        if (text.size() > wordStart) expected.push_back(std::string_view(text).substr(wordStart));
        EXPECT_EQ(words(text), expected) << text;
    }
}

TEST(TextSpace, WordsAreRunsOfClustersWithoutWhiteSpace) {
    const std::string nbsp = "\xC2\xA0", zwsp = "\xE2\x80\x8B";
    EXPECT_EQ(words(" a\t b \r\n c" + nbsp + "d "), (std::vector<std::string_view>{"a", "b", "c", "d"}));
    EXPECT_EQ(words("a \xCC\x81" "b"), (std::vector<std::string_view>{"a", "b"}));  // space + mark
    EXPECT_EQ(words("a" + zwsp + "b c"), (std::vector<std::string_view>{"a" + zwsp + "b", "c"}));
    EXPECT_TRUE(words(" \n\t").empty());
    EXPECT_EQ(collapseWhiteSpace("  Mail \n\n Inbox\t(3) "), "Mail Inbox (3)");
}
