#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/Snapshot/AXMeasurement.hpp"

namespace ruvuzavoreduvoz {
namespace {

struct NormalizeCase {
    const char* name;
    Rect rect;
    Rect reference;
    std::optional<NodeBounds> expected;
};

TEST(AXMeasurementTests, NormalizedFollowsTheClampingRule) {
    const Rect ref{0, 0, 100, 200};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const NormalizeCase cases[] = {
        {"equal to reference", ref, ref, NodeBounds{0, 0, 1, 1}},
        {"offset reference", {110, 220, 50, 100}, {100, 200, 100, 200}, NodeBounds{0.1f, 0.1f, 0.5f, 0.5f}},
        {"zero-width reference", {0, 0, 10, 10}, {0, 0, 0, 200}, std::nullopt},
        {"zero-height reference", {0, 0, 10, 10}, {0, 0, 100, 0}, std::nullopt},
        {"zero-width rect", {10, 10, 0, 10}, ref, std::nullopt},
        {"zero-height rect", {10, 10, 10, 0}, ref, std::nullopt},
        {"starts 5% left, half wide", {-5, 0, 50, 200}, ref, NodeBounds{0, 0, 0.5f, 1}},
        {"reaches past far edge", {50, 0, 80, 200}, ref, NodeBounds{0.5f, 0, 0.5f, 1}},
        {"starts just beyond far edge", {105, 0, 10, 200}, ref, NodeBounds{1, 0, 0, 1}},
        {"starts far beyond", {120, 0, 10, 200}, ref, std::nullopt},
        {"twice as wide", {-5, 0, 200, 200}, ref, NodeBounds{0, 0, 1, 1}},
        {"exactly -0.1", {-1, 0, 5, 20}, {0, 0, 10, 20}, NodeBounds{0, 0, 0.5f, 1}},
        {"just below -0.1", {-1.0000001, 0, 5, 20}, {0, 0, 10, 20}, std::nullopt},
        {"exactly 1.1 top", {0, 22, 10, 20}, {0, 0, 10, 20}, NodeBounds{0, 1, 1, 0}},
        {"negative width", {100, 0, -50, 200}, ref, NodeBounds{0.5f, 0, 0.5f, 1}},
        {"negative reference", ref, {100, 200, -100, -200}, NodeBounds{0, 0, 1, 1}},
        {"NaN in rect", {nan, 0, 10, 10}, ref, std::nullopt},
        {"infinite reference", ref, {0, 0, inf, 200}, std::nullopt},
        {"huge rect on tiny reference", {0, 0, 1e300, 1e300}, {0, 0, 1e-300, 1e-300}, NodeBounds{0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AXMeasurement::normalized(c.rect, c.reference), c.expected) << c.name;
    }
}

TEST(AXMeasurementTests, NumberKeepsOnlyFiniteNumbers) {
    EXPECT_EQ(AXMeasurement::number(AttributeValue{0.0}), 0.0);
    EXPECT_EQ(AXMeasurement::number(AttributeValue{std::int64_t{-7}}), -7.0);
    EXPECT_EQ(AXMeasurement::number(AttributeValue{2.5}), 2.5);
    EXPECT_EQ(AXMeasurement::number(AttributeValue{std::string("3")}), std::nullopt);
    EXPECT_EQ(AXMeasurement::number(AttributeValue{true}), std::nullopt);
    EXPECT_EQ(AXMeasurement::number(AttributeValue{}), std::nullopt);
    EXPECT_EQ(AXMeasurement::number(AttributeValue{std::numeric_limits<double>::quiet_NaN()}), std::nullopt);
    EXPECT_EQ(AXMeasurement::number(AttributeValue{-std::numeric_limits<double>::infinity()}), std::nullopt);
}

TEST(AXMeasurementTests, FiniteChecksAllFourComponents) {
    EXPECT_TRUE(AXMeasurement::finite({1, 2, 3, 4}));
    EXPECT_FALSE(AXMeasurement::finite({1, 2, 3, std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(AXMeasurement::finite({std::numeric_limits<double>::quiet_NaN(), 2, 3, 4}));
}

}  // namespace
}  // namespace ruvuzavoreduvoz
