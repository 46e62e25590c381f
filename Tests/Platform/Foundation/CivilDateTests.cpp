#include "Platform/Foundation/CivilDate.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using Platform::CivilDate;

TEST(CivilDate, KnownDaysAndDatesConvertBothWays) {
    struct Case {
        std::int64_t days;
        CivilDate date;
    };
    const Case cases[] = {
        {0, {1970, 1, 1}},
        {-1, {1969, 12, 31}},
        {11016, {2000, 2, 29}},
        {11017, {2000, 3, 1}},
        {47540, {2100, 2, 28}},
        {47541, {2100, 3, 1}},           // 2100 is no leap year
        {-719468, {0, 3, 1}},
        {-719529, {-1, 12, 31}},         // the year before year 0
        {2932896, {9999, 12, 31}},
        {2932897, {10000, 1, 1}},
        {146097LL * 1000, {401970, 1, 1}},   // far past std::chrono::year's range
        {-146097LL * 1000, {-398030, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CivilDate::fromDays(c.days), c.date) << c.days;
        EXPECT_EQ(c.date.days(), c.days) << c.days;
    }
    for (std::int64_t days = -800000; days <= 800000; days += 997)
        EXPECT_EQ(CivilDate::fromDays(days).days(), days) << days;
}

TEST(CivilDate, ValidityFollowsTheLeapYearRules) {
    EXPECT_TRUE((CivilDate{2000, 2, 29}.isValid()));
    EXPECT_TRUE((CivilDate{2024, 2, 29}.isValid()));
    EXPECT_TRUE((CivilDate{402000, 2, 29}.isValid()));
    EXPECT_FALSE((CivilDate{2100, 2, 29}.isValid()));
    EXPECT_FALSE((CivilDate{2023, 2, 29}.isValid()));
    EXPECT_FALSE((CivilDate{2023, 4, 31}.isValid()));
    EXPECT_FALSE((CivilDate{2023, 13, 1}.isValid()));
    EXPECT_FALSE((CivilDate{2023, 0, 1}.isValid()));
    EXPECT_FALSE((CivilDate{2023, 1, 0}.isValid()));
    EXPECT_TRUE((CivilDate{2023, 12, 31}.isValid()));
}
