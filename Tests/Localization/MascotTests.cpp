#include "Localization/Mascot.hpp"

#include "Localization/Localized.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Support/LoggedMessages.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Localization::Language;
using Localization::Mascot;

namespace {

// Collects what is logged for the length of a test, in a folder of its own for catalogue files.
class MascotCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        sink = std::make_unique<::Testing::LoggedMessages>();
        folder = std::filesystem::temp_directory_path() /
                 ("tolvi-mascot-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        sink.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path write(std::string_view name, std::string_view contents) {
        std::filesystem::path file = folder / name;
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

    std::unique_ptr<::Testing::LoggedMessages> sink;
    std::filesystem::path folder;
};

constexpr std::string_view sample = R"({
  "en": {"review": "Icon review", "colors": ["Ink", "Brown", "Red", "Orange", "Amber", "Green", "Teal", "Blue",
         "Purple", "Pink", "Gray", "Cream"]},
  "zh-Hans": {"review": "图标验收"}
})";

TEST_F(MascotCatalogue, DecodesTextsAndLists) {
    Mascot::Catalogue catalogue = Mascot::decode(sample);
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(std::get<std::string>(catalogue.at("zh-Hans").at("review")), "图标验收");
    EXPECT_EQ(std::get<std::vector<std::string>>(catalogue.at("en").at("colors")).size(), 12u);
}

TEST_F(MascotCatalogue, AnythingButTextsAndListsOfTextsFailsTheWholeCatalogue) {
    struct Case {
        std::string_view json;
        std::string_view path;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"en": {"review": "Icon review", "play": 3}})", "en.play"},
             {R"({"en": {"colors": ["Ink", 2]}})", "en.colors[1]"},
             {R"({"en": {"review": null}})", "en.review"},
             {R"({"en": {"review": {"text": "x"}}})", "en.review"},
             {R"({"en": ["review"]})", "en"},
             {R"(["en"])", ""},
         }) {
        SCOPED_TRACE(c.json);
        try {
            Mascot::decode(c.json);
            ADD_FAILURE() << "decoded";
        } catch (const Platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), Platform::DecodingError::Kind::typeMismatch);
            EXPECT_EQ(error.codingPath(), c.path);
        }
    }
    EXPECT_THROW(Mascot::decode(R"({"en": )"), Platform::DecodingError);
}

TEST_F(MascotCatalogue, LooksUpTextsAndListPositions) {
    Mascot mascot(Mascot::decode(sample));
    EXPECT_EQ(mascot.lookup("review", std::nullopt, Language::english), "Icon review");
    // A text entry ignores the position.
    EXPECT_EQ(mascot.lookup("review", 5, Language::english), "Icon review");
    EXPECT_EQ(mascot.lookup("colors", 11, Language::english), "Cream");
    EXPECT_EQ(mascot.lookup("colors", 0, Language::english), "Ink");
    EXPECT_EQ(mascot.lookup("review", std::nullopt, Language::simplifiedChinese), "图标验收");
    EXPECT_TRUE(sink->messages().empty());
}

TEST_F(MascotCatalogue, AbsentLanguageKeyOrPositionGivesTheKeyAndIsLoggedOnce) {
    Mascot mascot(Mascot::decode(sample));
    struct Case {
        std::string_view key;
        std::optional<std::int64_t> index;
        Language language;
    };
    const std::vector<Case> misses{
        {"review", std::nullopt, Language::japanese},  // no such language: none other is consulted
        {"quit", std::nullopt, Language::english},
        {"colors", 12, Language::english},
        {"colors", -1, Language::english},
        {"colors", std::nullopt, Language::english},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& miss : misses) EXPECT_EQ(mascot.lookup(miss.key, miss.index, miss.language), miss.key);
    }
    std::vector<std::string> messages = sink->messages();
    EXPECT_EQ(messages.size(), misses.size());
}

TEST_F(MascotCatalogue, MissingOrUndecodableFileGivesKeysAndIsLoggedOnce) {
    for (const std::filesystem::path& file :
         {folder / "absent.json", write("number.json", R"({"en": {"review": 1}})"), write("empty.json", "")}) {
        SCOPED_TRACE(file.filename().string());
        std::size_t before = sink->messages().size();
        Mascot mascot(file);
        EXPECT_EQ(sink->messages().size(), before + 1);
        EXPECT_EQ(mascot.lookup("review", std::nullopt, Language::english), "review");
        EXPECT_EQ(mascot.lookup("colors", 11, Language::english), "colors");
        EXPECT_EQ(sink->messages().size(), before + 1);
    }
}

TEST_F(MascotCatalogue, ReadsAFileOnce) {
    Mascot mascot(write("mascot.json", sample));
    std::filesystem::remove(folder / "mascot.json");
    EXPECT_EQ(mascot.lookup("colors", 11, Language::english), "Cream");
}

// The catalogue the build installs beside this program.
std::optional<Mascot::Catalogue> installedCatalogue() {
    std::ifstream stream(Mascot::location(), std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return Mascot::decode(bytes.str());
}

TEST(InstalledMascotCatalogue, EveryLanguageItHoldsHasEveryKeyAndPosition) {
    std::optional<Mascot::Catalogue> catalogue = installedCatalogue();
    ASSERT_TRUE(catalogue) << "no catalogue at " << Mascot::location();
    for (Language language : Language::allCases()) EXPECT_TRUE(catalogue->contains(std::string(language.rawValue())));
    const std::vector<std::string_view> texts{
        "review",  "isolated", "menubar", "language",  "expression", "shape", "color",
        "design",  "waiting",  "processing", "uncertain", "focused", "failure", "previous",
        "play",    "pause",    "next",    "reset",     "quit"};
    const std::vector<std::pair<std::string_view, std::size_t>> lists{{"states", 8}, {"shapes", 8}, {"colors", 12}};
    for (const auto& [language, entries] : *catalogue) {
        SCOPED_TRACE(language);
        EXPECT_TRUE(Language::fromRawValue(language).has_value()) << "not an interface language";
        for (std::string_view key : texts) {
            auto entry = entries.find(key);
            ASSERT_NE(entry, entries.end()) << key;
            ASSERT_TRUE(std::holds_alternative<std::string>(entry->second)) << key;
            EXPECT_FALSE(std::get<std::string>(entry->second).empty()) << key;
        }
        for (const auto& [key, length] : lists) {
            auto entry = entries.find(key);
            ASSERT_NE(entry, entries.end()) << key;
            ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(entry->second)) << key;
            const auto& list = std::get<std::vector<std::string>>(entry->second);
            EXPECT_EQ(list.size(), length) << key;
            for (const std::string& text : list) EXPECT_FALSE(text.empty()) << key;
        }
        EXPECT_EQ(entries.size(), texts.size() + lists.size());
    }
}

// What the callers see: a text for every language, key and position, never the key that stands in
// for a missing entry.
TEST(InstalledMascotCatalogue, EveryLanguageKeyAndPositionGivesAText) {
    const std::vector<std::pair<std::string_view, std::size_t>> entries{
        {"review", 1},   {"isolated", 1}, {"menubar", 1}, {"language", 1},  {"expression", 1}, {"shape", 1},
        {"color", 1},    {"design", 1},   {"waiting", 1}, {"processing", 1}, {"uncertain", 1}, {"focused", 1},
        {"failure", 1},  {"previous", 1}, {"play", 1},    {"pause", 1},     {"next", 1},       {"reset", 1},
        {"quit", 1},     {"states", 8},   {"shapes", 8},  {"colors", 12}};
    for (Language language : Language::allCases()) {
        SCOPED_TRACE(language.rawValue());
        for (const auto& [key, positions] : entries) {
            for (std::size_t index = 0; index < positions; ++index) {
                std::string text = Mascot::text(key, static_cast<std::int64_t>(index), language);
                EXPECT_FALSE(text.empty()) << key << " " << index;
                EXPECT_NE(text, key) << key << " " << index;
            }
        }
    }
}

// The tile names of the appearance page and the shape and colour names of the translation tables
// are the same words.
TEST(InstalledMascotCatalogue, ShapeAndColorNamesMatchTheTranslationTables) {
    const std::vector<std::string_view> shapeOrder{"圆形", "鹅卵石", "圆角方形", "胶囊", "三角形", "六边形", "云朵", "水滴"};
    const std::vector<std::string_view> colorOrder{"墨黑", "棕色", "红色", "橙色", "琥珀", "绿色",
                                                   "青绿", "蓝色", "紫色", "粉色", "灰色", "奶油"};
    for (Language language : Language::allCases()) {
        SCOPED_TRACE(language.rawValue());
        for (std::size_t i = 0; i < shapeOrder.size(); ++i)
            EXPECT_EQ(Mascot::text("shapes", static_cast<std::int64_t>(i), language), Localization::text(shapeOrder[i], language));
        for (std::size_t i = 0; i < colorOrder.size(); ++i)
            EXPECT_EQ(Mascot::text("colors", static_cast<std::int64_t>(i), language), Localization::text(colorOrder[i], language));
    }
}

TEST(InstalledMascotCatalogue, SharedCatalogueAnswersFromAnyThread) {
    std::vector<std::thread> threads;
    std::vector<std::string> colors(4), shapes(4);
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([t, &colors, &shapes] {
            colors[t] = Mascot::text("colors", 11, Language::english);
            shapes[t] = Mascot::text("shapes", 2, Language::simplifiedChinese);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(colors[t], "Cream");
        EXPECT_EQ(shapes[t], "圆角方形");
    }
    EXPECT_EQ(Mascot::text("review", 3, Language::english), "Icon review");
    EXPECT_EQ(Mascot::text("states", 7, Language::simplifiedChinese), "沉浸");
}

}  // namespace
