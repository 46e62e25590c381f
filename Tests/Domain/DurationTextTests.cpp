#include "Domain/DurationText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Domain::DurationText;

TEST(DurationText, Table) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // The largest double below 2^63 is 2^63 - 1024.
    const double largest = std::nextafter(9223372036854775808.0, 0.0);
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {-0.0, "0:00"},
        {0.9, "0:00"},
        {std::numeric_limits<double>::denorm_min(), "0:00"},
        {1, "0:01"},
        {59.9, "0:59"},
        {60, "1:00"},
        {599, "9:59"},
        {3599.9, "59:59"},
        {3600, "1:00:00"},
        {3661, "1:01:01"},
        {86399, "23:59:59"},
        {360000, "100:00:00"},
        {-1, "0:00"},
        {-3600, "0:00"},
        {infinity, "0:00"},
        {-infinity, "0:00"},
        {std::nan(""), "0:00"},
        {9223372036854775808.0, "0:00"},
        {1e300, "0:00"},
        {largest, "2562047788015215:13:04"},
    };
    for (const auto& c : cases) EXPECT_EQ(DurationText::string(c.seconds), c.text) << c.seconds;
}
