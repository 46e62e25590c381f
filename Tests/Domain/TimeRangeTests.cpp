#include "Domain/TimeRange.hpp"

#include <gtest/gtest.h>

using Domain::TimeRange;
using Platform::Instant;

namespace {
namespace timeRangeTests {

// Hours of the day as instants, e.g. at(10.5) is 10:30.
Instant at(double hours) { return Instant(hours * 3600); }
TimeRange range(double from, double to) { return TimeRange(at(from), at(to)); }

TimeRange raw(double start, double end) {
    TimeRange r;
    r.start = Instant(start);
    r.end = Instant(end);
    return r;
}

TEST(TimeRange, ConstructorNeverInverts) {
    TimeRange r(at(10), at(9));
    EXPECT_EQ(r.start, at(10));
    EXPECT_EQ(r.end, at(10));
    EXPECT_EQ(r.seconds(), 0);
    EXPECT_EQ(range(10, 11.5).seconds(), 5400);
}

TEST(TimeRange, IntersectionNeedsPositiveOverlap) {
    struct Case {
        TimeRange a, b;
        std::optional<TimeRange> expected;
    };
    const Case cases[] = {
        {range(10, 11), range(11, 12), std::nullopt},
        {range(10, 11), range(10.5, 12), range(10.5, 11)},
        {range(10, 11), range(10.25, 10.75), range(10.25, 10.75)},
        {range(10.25, 10.75), range(10, 11), range(10.25, 10.75)},
        {range(10, 10), range(9, 12), std::nullopt},
        {range(10, 11), range(12, 13), std::nullopt},
        {raw(100, 40), raw(0, 200), std::nullopt},
        {raw(0, 200), raw(100, 40), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.expected)
            << c.a.start.secondsSinceReference << "-" << c.a.end.secondsSinceReference << " with "
            << c.b.start.secondsSinceReference << "-" << c.b.end.secondsSinceReference;
    }
}

TEST(TimeRange, UnionMergesTouchingAndDropsEmpty) {
    struct Case {
        std::vector<TimeRange> input;
        std::vector<TimeRange> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{range(10, 10), raw(100, 40)}, {}},
        {{range(11, 12), range(10, 11)}, {range(10, 12)}},
        {{range(9, 12), range(10, 11)}, {range(9, 12)}},
        {{range(9, 10), TimeRange(at(10) + 0.5, at(11))}, {range(9, 10), TimeRange(at(10) + 0.5, at(11))}},
        {{range(14, 15), raw(100, 40), range(9, 10), range(9.5, 9.75), range(12, 13), range(12.5, 14)},
         {range(9, 10), range(12, 15)}},
    };
    for (const Case& c : cases) {
        std::vector<TimeRange> input = c.input;
        EXPECT_EQ(TimeRange::union_(input), c.expected);
        EXPECT_EQ(input, c.input);  // the caller's list is left alone
    }
}

TEST(TimeRange, InvertedRangeKeepsItsFields) {
    TimeRange r = raw(100, 40);
    EXPECT_EQ(r.end, Instant(40));
    EXPECT_EQ(r.seconds(), -60);
}

}  // namespace timeRangeTests
}  // namespace
