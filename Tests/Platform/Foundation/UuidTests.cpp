#include "Platform/Foundation/Uuid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using Platform::Instant;
using Platform::Uuid;

namespace {

// Yields 64-bit numbers whose low byte counts 0, 1, 2, ...; the high bytes must be ignored.
Uuid::RandomSource countingSource() {
    return [n = std::uint64_t{0}]() mutable { return 0xDEADBEEF00000000ULL | n++; };
}

Uuid::RandomSource constantSource(std::uint64_t value) {
    return [value] { return value; };
}

}  // namespace

TEST(Uuid, Version7ForOneAndAHalfSecondsAfter1970) {
    const Instant at = Instant::fromUnix(1.5);
    Uuid id = Uuid::v7(at, countingSource());
    EXPECT_EQ(id.text(), "00000000-05DC-7607-8809-0A0B0C0D0E0F");
    EXPECT_EQ(Uuid::v7(at, constantSource(~0ULL)).text(), "00000000-05DC-7FFF-BFFF-FFFFFFFFFFFF");
    EXPECT_EQ(Uuid::v7(at, constantSource(0)).text(), "00000000-05DC-7000-8000-000000000000");

    // With the system's random source only the timestamp and the marks are fixed.
    Uuid random = Uuid::v7(at);
    EXPECT_EQ(random.text().substr(0, 15), "00000000-05DC-7");
    EXPECT_EQ(random.version(), 7);
    EXPECT_EQ(random.bytes[8] & 0xC0, 0x80);
}

TEST(Uuid, Version7TimestampOfUnusualInstants) {
    struct Case {
        const char* name;
        double unixSeconds;
        std::uint64_t timestamp;  // the 48 bits in bytes 0..5
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"epoch", 0.0, 0},
        {"before 1970", -1.5, 0},
        {"distant past", Instant::distantPast().unixSeconds(), 0},
        {"not a number", nan, 0},
        {"minus infinity", -inf, 0},
        {"fraction truncated", 0.0019, 1},
        {"recent", 1700000000.123, 1700000000123ULL},
        {"past 48 bits keeps the low bits", (281474976710656.0 + 5.0) / 1000.0, 5},
        {"beyond 64 bits saturates", 1e300, 0xFFFFFFFFFFFFULL},
        {"infinity saturates", inf, 0xFFFFFFFFFFFFULL},
    };
    for (const auto& c : cases) {
        Uuid id = Uuid::v7(Instant::fromUnix(c.unixSeconds), constantSource(0xFF));
        std::uint64_t timestamp = 0;
        for (int i = 0; i < 6; ++i) timestamp = (timestamp << 8) | id.bytes[i];
        EXPECT_EQ(timestamp, c.timestamp) << c.name;
        EXPECT_EQ(id.bytes[6], 0x7F) << c.name;
        EXPECT_EQ(id.bytes[8], 0xBF) << c.name;
    }
}

TEST(Uuid, Version7OrdersByTimeAsBytesAndAsText) {
    Uuid earlier = Uuid::v7(Instant::fromUnix(1700000000.000), constantSource(0xFF));
    Uuid later = Uuid::v7(Instant::fromUnix(1700000000.001), constantSource(0x00));
    EXPECT_LT(earlier, later);
    EXPECT_LT(earlier.text(), later.text());
}

TEST(Uuid, Version4HasVersionAndVariantBits) {
    Uuid fixed = Uuid::v4(constantSource(0xFF));
    EXPECT_EQ(fixed.text(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 8; ++i) {
        Uuid id = Uuid::v4();
        EXPECT_EQ(id.version(), 4);
        EXPECT_EQ(id.bytes[8] & 0xC0, 0x80);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(Uuid, ParseIsStrictAndCaseInsensitive) {
    const std::string canonical = "0190A3C1-5E2B-7C3D-8E4F-0123456789AB";
    for (const char* text : {"0190A3C1-5E2B-7C3D-8E4F-0123456789AB", "0190a3c1-5e2b-7c3d-8e4f-0123456789ab",
                             "0190a3C1-5E2b-7c3D-8E4f-0123456789aB"}) {
        auto id = Uuid::parse(text);
        ASSERT_TRUE(id.has_value()) << text;
        EXPECT_EQ(id->text(), canonical);
        EXPECT_EQ(id->bytes[0], 0x01);
        EXPECT_EQ(id->bytes[15], 0xAB);
    }
    for (const char* text : {"", "0190A3C1-5E2B-7C3D-8E4F-0123456789A", "0190A3C1-5E2B-7C3D-8E4F-0123456789ABC",
                             "0190A3C15E2B7C3D8E4F0123456789AB", "0190A3C1-5E2B-7C3D-8E4F0-123456789AB",
                             "0190A3C1_5E2B-7C3D-8E4F-0123456789AB", "0190A3C1-5E2B-7C3D-8E4F-0123456789AG",
                             "{0190A3C1-5E2B-7C3D-8E4F-0123456789A}", " 0190A3C1-5E2B-7C3D-8E4F-0123456789A",
                             "+190A3C1-5E2B-7C3D-8E4F-0123456789AB"}) {
        EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
    }
}
