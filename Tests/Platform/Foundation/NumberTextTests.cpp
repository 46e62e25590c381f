#include "Platform/Foundation/NumberText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using Platform::numberText;

TEST(NumberText, ShortestPlainText) {
    const std::pair<double, const char*> cases[] = {
        {1700000000.0, "1700000000.0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.0, "-2.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000.0"},
        {123456789.125, "123456789.125"},
        {726000000.123456789, "726000000.1234568"},
        {std::nan(""), "nan"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(numberText(value), text);
}

TEST(NumberText, ExtremesReadBackExactly) {
    for (double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                         -std::numeric_limits<double>::min()}) {
        std::string text = numberText(value);
        EXPECT_EQ(text.find('e'), std::string::npos);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value);
    }
}
