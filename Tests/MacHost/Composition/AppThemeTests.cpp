#include "MacHost/Composition/AppTheme.hpp"

#include "MacHost/Composition/Expression.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace MacHost {
namespace {

TEST(AppTheme, JsonBothWaysWithBothKeysRequired) {
    const AppTheme theme;
    EXPECT_EQ(theme, (AppTheme{TolviShape::frame, TolviColor::ink}));
    EXPECT_EQ(Platform::Json::dump(theme.toJson()), R"({"color":"ink","shape":"frame"})");
    EXPECT_EQ(AppTheme::fromJson(Platform::Json::parse(R"({"shape":"frame","color":"ink"})")), theme);
    EXPECT_EQ(AppTheme::fromJson(Platform::Json::parse(R"({"shape":"drop","color":"cream","extra":[1]})")),
              (AppTheme{TolviShape::drop, TolviColor::cream}));
    for (const char* bad : {R"({"shape":"square","color":"ink"})", R"({"shape":"frame"})", R"({"color":"ink"})",
                            R"({"shape":"frame","color":3})", R"({"shape":"Frame","color":"ink"})", R"([])"}) {
        EXPECT_THROW((void)AppTheme::fromJson(Platform::Json::parse(bad)), Platform::DecodingError) << bad;
    }
}

TEST(AppTheme, CasesInTheirOrderAndTextsExactly) {
    std::vector<std::string> shapes, colors, hexes, expressions;
    for (TolviShape shape : allShapes) shapes.emplace_back(text(shape));
    for (TolviColor color : allColors) colors.emplace_back(text(color)), hexes.emplace_back(hex(color));
    for (Expression e : allExpressions) expressions.emplace_back(text(e));
    EXPECT_EQ(shapes, (std::vector<std::string>{"round", "pebble", "frame", "wide", "triangle", "hexagon", "cloud",
                                                "drop"}));
    EXPECT_EQ(colors, (std::vector<std::string>{"ink", "brown", "red", "orange", "amber", "green", "turquoise", "blue",
                                                "purple", "pink", "grey", "cream"}));
    EXPECT_EQ(hexes, (std::vector<std::string>{"#0a0a0c", "#8b5e3c", "#e8483f", "#f08a24", "#f0b429", "#3ecf8e",
                                               "#2fbfa0", "#3b93f0", "#8b5cf6", "#e152b0", "#a3a3a3", "#f1efe9"}));
    EXPECT_EQ(expressions, (std::vector<std::string>{"ready", "idle", "identifying", "engaged", "noticing", "failed",
                                                     "daydreaming", "absorbed"}));
    EXPECT_EQ(tolviShape("Round"), std::nullopt);
    EXPECT_EQ(tolviShape("round"), TolviShape::round);
    EXPECT_EQ(tolviColor("Ink"), std::nullopt);
    EXPECT_EQ(expression("Ready"), std::nullopt);
    EXPECT_EQ(expression("ready"), Expression::ready);
}

TEST(AppTheme, VisibleColorMovesJustFarEnoughForContrast) {
    struct Row {
        TolviColor color;
        Appearance appearance;
        int steps;  // the t of the answer, in hundredths
        int red, green, blue;
    };
    const Row rows[] = {
        {TolviColor::ink, Appearance::light, 0, 10, 10, 12},
        {TolviColor::ink, Appearance::dark, 47, 125, 125, 126},
        {TolviColor::cream, Appearance::light, 54, 111, 110, 107},
        {TolviColor::cream, Appearance::dark, 0, 241, 239, 233},
        {TolviColor::purple, Appearance::dark, 1, 140, 94, 246},
        {TolviColor::purple, Appearance::light, 10, 125, 83, 221},
        {TolviColor::brown, Appearance::light, 0, 139, 94, 60},
        {TolviColor::brown, Appearance::dark, 14, 155, 117, 87},
        {TolviColor::red, Appearance::light, 14, 200, 62, 54},
        {TolviColor::red, Appearance::dark, 0, 232, 72, 63},
        {TolviColor::orange, Appearance::light, 32, 163, 94, 24},
        {TolviColor::amber, Appearance::light, 42, 139, 104, 24},
        {TolviColor::green, Appearance::light, 40, 37, 124, 85},
        {TolviColor::turquoise, Appearance::light, 35, 31, 124, 104},
        {TolviColor::blue, Appearance::light, 23, 45, 113, 185},
        {TolviColor::pink, Appearance::light, 19, 182, 66, 143},
        {TolviColor::grey, Appearance::light, 32, 111, 111, 111},
    };
    const auto eightBit = [](double c) { return static_cast<int>(std::lround(c * 255)); };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(text(row.color)) + (row.appearance == Appearance::dark ? " dark" : " light"));
        const AppTheme theme{TolviShape::round, row.color};
        const Rgb visible = theme.visibleColor(row.appearance);
        EXPECT_EQ(eightBit(visible.red), row.red);
        EXPECT_EQ(eightBit(visible.green), row.green);
        EXPECT_EQ(eightBit(visible.blue), row.blue);
        // The step is the first that reaches the contrast: one fewer does not.
        const Rgb base = rgb(hex(row.color));
        const double t = row.steps / 100.0;
        const auto move = [&](double c) { return row.appearance == Appearance::dark ? c + (1 - c) * t : c * (1 - t); };
        EXPECT_EQ(visible, (Rgb{move(base.red), move(base.green), move(base.blue)}));
        EXPECT_EQ(theme.accent(row.appearance), visible);
    }
    // Every colour not in the table is unchanged in dark.
    for (TolviColor color : {TolviColor::orange, TolviColor::amber, TolviColor::green, TolviColor::turquoise,
                             TolviColor::blue, TolviColor::pink, TolviColor::grey}) {
        EXPECT_EQ((AppTheme{TolviShape::round, color}.visibleColor(Appearance::dark)), rgb(hex(color))) << text(color);
    }
}

TEST(AppTheme, UnreadableHexIsBlack) {
    for (const char* bad : {"", "#", "#zzzzzz", "#12345g", "#0a0a0c0a0a"}) EXPECT_EQ(rgb(bad), (Rgb{0, 0, 0})) << bad;
    EXPECT_EQ(rgb("#ff8000"), (Rgb{1, 128 / 255.0, 0}));
    // The first character is dropped whatever it is.
    EXPECT_EQ(rgb("x0a0a0c"), rgb("#0a0a0c"));
}

}  // namespace
}  // namespace MacHost
