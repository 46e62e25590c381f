#include "Capture/Records/LocalContext.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace {

using Capture::LocalContext;

const Platform::Instant winter = Platform::Instant::fromUnix(1768478400);  // 2026-01-15 12:00 UTC
const Platform::Instant summer = Platform::Instant::fromUnix(1783080000);  // 2026-07-03 12:00 UTC

TEST(LocalContext, TheSystemContextFollowsIcusDefaultZoneAndLocale) {
    std::unique_ptr<icu::TimeZone> savedZone(icu::TimeZone::createDefault());
    const icu::Locale savedLocale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/St_Johns"));
    icu::Locale::setDefault(icu::Locale("fr_CA"), status);

    const LocalContext local = LocalContext::system();
    EXPECT_EQ(local.utcOffsetSeconds(winter), -12600);
    EXPECT_EQ(local.utcOffsetSeconds(summer), -9000);
    EXPECT_EQ(local.localeIdentifier(), "fr_CA");
    const Platform::Instant before = Platform::Instant::now();
    EXPECT_GE(local.now(), before);

    icu::TimeZone::adoptDefault(savedZone.release());
    icu::Locale::setDefault(savedLocale, status);
}

TEST(LocalContext, AnUnknownZoneIsRefused) {
    EXPECT_THROW((void)LocalContext::inZone("Mars/Olympus_Mons", "en_US", [] { return winter; }),
                 std::invalid_argument);
    const auto local = LocalContext::inZone("Asia/Kathmandu", "ne_NP", [] { return winter; });
    EXPECT_EQ(local.utcOffsetSeconds(summer), 20700);
    EXPECT_EQ(local.localeIdentifier(), "ne_NP");
    EXPECT_EQ(local.now(), winter);
}

}  // namespace
