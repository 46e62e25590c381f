#include "Platform/Foundation/Instant.hpp"

#include <gtest/gtest.h>

using Platform::Instant;

TEST(Instant, UnixConversionAndArithmetic) {
    Instant i = Instant::fromUnix(1700000000.0);
    EXPECT_EQ(i.secondsSinceReference, 1700000000.0 - 978307200.0);
    EXPECT_EQ(i.unixSeconds(), 1700000000.0);
    EXPECT_EQ((i + 1.5) - i, 1.5);
    EXPECT_LT(i, i + 0.001);
    EXPECT_EQ(Instant::distantPast().secondsSinceReference, -63114076800.0);
    EXPECT_EQ(Instant::distantFuture().secondsSinceReference, 63113904000.0);
}

TEST(Instant, NowIsAfterTheYear2020) {
    EXPECT_GT(Instant::now().unixSeconds(), 1577836800.0);
}
