#include "Domain/Focus/FocusInput.hpp"

#include "FocusFixtures.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Text.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Domain;
using namespace Domain::Testing;

namespace {

std::string repeat(std::string_view piece, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) text += piece;
    return text;
}

FocusInput::Context full() {
    return FocusInput::Context({
        .frameID = (std::int64_t{1} << 53) + 1,
        .at = at(726000000.123456789),
        .app = "Terminal",
        .title = "build",
        .excerpt = "make -j4",
        .interactions = {"typed", "clicked"},
        .taskID = "com.example\x1f" "window\x1f" "build",
        .gap = "read_failure",
        .revision = 3,
        .materialID = "m-1",
        .validThrough = at(726000003.5),
    });
}

}  // namespace

TEST(FocusInput, ValidThroughDefaultsToAtOnlyWhenAbsent) {
    EXPECT_EQ(context("m", std::nullopt, 42).validThrough, at(42));
    FocusInput::Context earlier({.at = at(100), .validThrough = at(50)});
    EXPECT_EQ(earlier.validThrough, at(50));
}

TEST(FocusInput, RecordedCutsByGraphemeClusters) {
    // A family emoji: several scalars joined into one cluster.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const struct {
        const char* name;
        std::string excerpt;
        std::string expected;
    } excerpts[] = {
        {"80 characters", repeat("a", 80), repeat("a", 80)},
        {"81 characters", repeat("a", 81), repeat("a", 80) + " [truncated]"},
        {"81 emoji", repeat(family, 81), repeat(family, 80) + " [truncated]"},
        {"80 accented letters", repeat("e\u0301", 80), repeat("e\u0301", 80)},
        {"empty", "", ""},
    };
    for (const auto& c : excerpts) {
        auto original = context("m");
        original.excerpt = c.excerpt;
        auto recorded = original.recorded();
        EXPECT_EQ(recorded.excerpt, c.expected) << c.name;
        EXPECT_EQ(original.excerpt, c.excerpt) << c.name;
    }
    auto cut = context("m");
    cut.excerpt = repeat("x", 200);
    EXPECT_EQ(Platform::Text::graphemeCount(cut.recorded().excerpt), 92u);

    const struct {
        std::vector<std::string> interactions;
        std::vector<std::string> expected;
    } interactions[] = {
        {{"a", "b", "c"}, {"c"}},
        {{}, {}},
        {{repeat("i", 100)}, {repeat("i", 80)}},
        {{"first", repeat(family, 81)}, {repeat(family, 80)}},
    };
    for (const auto& c : interactions) {
        auto original = context("m");
        original.interactions = c.interactions;
        EXPECT_EQ(original.recorded().interactions, c.expected);
    }

    // Every other field is kept.
    auto recorded = full().recorded();
    auto expected = full();
    expected.interactions = {"clicked"};
    EXPECT_EQ(recorded, expected);
}

TEST(FocusInput, ContextsCompareByCanonicalEquivalence) {
    auto composed = context("m");
    composed.title = "caf\u00e9";
    auto decomposed = context("m");
    decomposed.title = "cafe\u0301";
    EXPECT_EQ(composed, decomposed);
    decomposed.taskID = "t";
    EXPECT_NE(composed, decomposed);
}

TEST(FocusInput, JsonRoundTripsWithExactKeys) {
    auto context = full();
    auto json = context.toJson();
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "frameID": 9007199254740993, "at": 726000000.123456789, "app": "Terminal", "title": "build",
        "excerpt": "make -j4", "interactions": ["typed", "clicked"], "taskID": "com.example\u001fwindow\u001fbuild",
        "gap": "read_failure", "revision": 3, "materialID": "m-1", "validThrough": 726000003.5})"));
    auto decoded = FocusInput::Context::fromJson(nlohmann::json::parse(json.dump()));
    EXPECT_EQ(decoded, context);
    EXPECT_EQ(decoded.frameID, (std::int64_t{1} << 53) + 1);
    EXPECT_EQ(decoded.at.secondsSinceReference, 726000000.123456789);

    auto bare = context;
    bare.taskID.reset();
    bare.gap.reset();
    auto bareJson = bare.toJson();
    EXPECT_FALSE(bareJson.contains("taskID"));
    EXPECT_FALSE(bareJson.contains("gap"));
    bareJson["taskID"] = nullptr;
    bareJson["unknown"] = "ignored";
    EXPECT_EQ(FocusInput::Context::fromJson(bareJson), bare);

    FocusInput input{.cutoff = at(5), .generation = -3, .contexts = {context, bare}};
    auto inputJson = input.toJson();
    EXPECT_EQ(inputJson.size(), 3u);
    EXPECT_EQ(FocusInput::fromJson(nlohmann::json::parse(inputJson.dump())), input);
    EXPECT_EQ(FocusInput::fromJson(nlohmann::json::parse(R"({"cutoff": 1, "generation": 0, "contexts": []})")),
              (FocusInput{.cutoff = at(1)}));
}

TEST(FocusInput, DecodingRefusesMissingOrMistypedKeys) {
    const auto json = full().toJson();
    for (const char* key : {"frameID", "at", "app", "title", "excerpt", "interactions", "revision", "materialID",
                            "validThrough"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(FocusInput::Context::fromJson(missing), Platform::DecodingError) << key;
    }
    const std::pair<const char*, nlohmann::json> wrong[] = {
        {"frameID", 1.5},   {"at", "2001-01-01"}, {"interactions", {1, 2}}, {"taskID", 3},
        {"gap", false},     {"revision", "1"},   {"validThrough", nullptr},
    };
    for (const auto& [key, value] : wrong) {
        auto changed = json;
        changed[key] = value;
        EXPECT_THROW(FocusInput::Context::fromJson(changed), Platform::DecodingError) << key;
    }
    EXPECT_THROW(FocusInput::fromJson(nlohmann::json::parse(R"({"cutoff": 1, "generation": 0})")),
                 Platform::DecodingError);
    EXPECT_THROW(FocusInput::fromJson(nlohmann::json::parse(R"({"cutoff": 1, "generation": 0, "contexts": [{}]})")),
                 Platform::DecodingError);
}
