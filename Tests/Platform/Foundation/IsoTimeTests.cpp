#include "Platform/Foundation/IsoTime.hpp"

#include "Platform/Foundation/CodingError.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Platform;

namespace {

Instant unix(double seconds) { return Instant::fromUnix(seconds); }

}  // namespace

TEST(IsoTime, FormatsUtcWithMilliseconds) {
    const std::pair<Instant, const char*> cases[] = {
        {unix(1700000000.123), "2023-11-14T22:13:20.123Z"},
        {unix(1700000000), "2023-11-14T22:13:20.000Z"},
        {Instant(0), "2001-01-01T00:00:00.000Z"},
        {Instant(-0.001), "2000-12-31T23:59:59.999Z"},
        {unix(0), "1970-01-01T00:00:00.000Z"},
        {unix(951782400), "2000-02-29T00:00:00.000Z"},
        // Milliseconds go to the nearest; a carry moves the whole second.
        {unix(1700000000.9996), "2023-11-14T22:13:21.000Z"},
        {unix(1700000000.1234), "2023-11-14T22:13:20.123Z"},
        // The calendar is the proleptic Gregorian one throughout.
        {Instant::distantPast(), "0000-12-30T00:00:00.000Z"},
        {Instant(-63113904000), "0001-01-01T00:00:00.000Z"},
        {Instant::distantFuture(), "4001-01-01T00:00:00.000Z"},
        {unix(253402300799.999), "9999-12-31T23:59:59.999Z"},
        {unix(-62167219200), "0000-01-01T00:00:00.000Z"},
    };
    for (auto [instant, text] : cases) EXPECT_EQ(IsoTime::format(instant), text) << text;
}

TEST(IsoTime, FormatsUtcToTheWholeSecond) {
    const std::pair<Instant, const char*> cases[] = {
        {unix(1700000000.123), "2023-11-14T22:13:20Z"},
        // The fraction is dropped, never rounded up, also before the reference date.
        {unix(1700000000.9996), "2023-11-14T22:13:20Z"},
        {Instant(-0.001), "2000-12-31T23:59:59Z"},
        {Instant(0), "2001-01-01T00:00:00Z"},
        {unix(253402300799.999), "9999-12-31T23:59:59Z"},
        {unix(-62167219200), "0000-01-01T00:00:00Z"},
    };
    for (auto [instant, text] : cases) EXPECT_EQ(IsoTime::formatWholeSeconds(instant), text) << text;
}

TEST(IsoTime, RefusesInstantsWithoutAFourDigitYear) {
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300,
                          253402300800.0 - Instant::unixOffset, -62167219201.0 - Instant::unixOffset};
    for (double seconds : bad) {
        EXPECT_THROW((void)IsoTime::format(Instant(seconds)), EncodingError) << seconds;
        EXPECT_THROW((void)IsoTime::formatWholeSeconds(Instant(seconds)), EncodingError) << seconds;
    }
}

TEST(IsoTime, ParsesInternetDateTimes) {
    // Each instant is the double nearest to the text's time (2023-11-14T22:13:20Z is 721692800).
    const std::pair<const char*, Instant> cases[] = {
        {"2023-11-14T22:13:20.123Z", Instant(721692800.123)},
        {"2023-11-14T22:13:20Z", Instant(721692800)},
        {"2023-11-15T00:13:20.123+02:00", Instant(721692800.123)},
        {"2023-11-14T17:43:20-04:30", Instant(721692800)},
        {"2023-11-14T22:13:20.1Z", Instant(721692800.1)},
        {"2023-11-14T22:13:20.123999Z", Instant(721692800.123)},
        {"2000-02-29T00:00:00Z", unix(951782400)},
        {"2001-01-01T00:00:00.000Z", Instant(0)},
        {"0000-12-30T00:00:00Z", Instant::distantPast()},
        {"9999-12-31T23:59:59.999Z", Instant(252423993599.999)},
    };
    for (auto [text, instant] : cases) {
        auto parsed = IsoTime::parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, instant) << text;
    }
}

TEST(IsoTime, RefusesOtherTexts) {
    const char* bad[] = {
        "2023-11-14",                     // a date without a time
        "2023-11-14T22:13:20",            // no zone designator
        "2023-11-14T22:13Z",              // no seconds
        "2023-11-14T22:13:20.Z",          // a full stop without digits
        "2023-11-14 22:13:20Z",           // blank for T
        "2023-11-14t22:13:20z",           // lower case
        "2023-11-14T22:13:20+0200",       // offset without colon
        "2023-11-14T22:13:20+24:00",      // offset out of range
        "2023-13-01T00:00:00Z",           // month 13
        "2023-02-29T00:00:00Z",           // not a leap year
        "2023-04-31T00:00:00Z",           // April 31
        "2023-11-14T24:00:00Z",           // hour 24
        "2023-11-14T22:60:00Z",           // minute 60
        "2023-11-14T22:13:60Z",           // second 60
        "2023-11-14T22:13:20Z ",          // trailing blank
        " 2023-11-14T22:13:20Z",          // leading blank
        "23-11-14T22:13:20Z",             // two-digit year
        "+2023-11-14T22:13:20Z",          // signed year
        "2023-11-14T22:13:2\xD9\xA3Z",    // a digit that is not ASCII
        "",
    };
    for (const char* text : bad) EXPECT_FALSE(IsoTime::parse(text)) << text;
}

TEST(IsoTime, WrittenTextReadsBackToTheMillisecond) {
    for (double seconds : {726000000.123456789, -1234.5678, 0.0005, 252423993599.999}) {
        std::string text = IsoTime::format(Instant(seconds));
        auto parsed = IsoTime::parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_NEAR(parsed->secondsSinceReference, seconds, 0.0005) << text;
        EXPECT_EQ(IsoTime::format(*parsed), text);
    }
}
