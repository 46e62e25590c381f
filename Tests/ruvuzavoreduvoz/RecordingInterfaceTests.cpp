#include "ruvuzavoreduvoz/Capture/ActivityFeed.hpp"
#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"
#include "ruvuzavoreduvoz/Privacy/NativeIncognitoCache.hpp"

#include "Platform/BrowserScripting/BrowserScripting.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;
using Platform::Instant;

TEST(CaptureError, BridgesToItsDomainAndCaseNumbers) {
    const CaptureError errors[] = {
        CaptureError::system(-1),        CaptureError::permission(), CaptureError::protectedInput(),
        CaptureError::excluded(),        CaptureError::noForeground(), CaptureError::incoherent(),
        CaptureError::timeout(),         CaptureError::overflow(),
    };
    for (std::size_t i = 0; i < std::size(errors); ++i) {
        EXPECT_EQ(errors[i].domain(), "ruvuzavoreduvoz.CaptureError");
        EXPECT_EQ(errors[i].code(), static_cast<std::int64_t>(i));
        for (std::size_t j = 0; j < std::size(errors); ++j) EXPECT_EQ(errors[i] == errors[j], i == j);
    }
    EXPECT_EQ(CaptureError::system(5), CaptureError::system(5));
    EXPECT_NE(CaptureError::system(5), CaptureError::system(6));
    EXPECT_EQ(CaptureError::system(5).status(), 5);
    Platform::Error::Pointer bridged = Platform::bridge(std::make_exception_ptr(CaptureError::timeout()));
    EXPECT_EQ(bridged->domain(), "ruvuzavoreduvoz.CaptureError");
    EXPECT_EQ(bridged->code(), 6);
}

TEST(ActivityFeed, AnswersOneSecondWithinThreeSecondsOfAnActivity) {
    ActivityFeed feed;
    const Instant t(800000000.25);
    EXPECT_EQ(feed.getCaptureParams(t), (CaptureParams{3.0, ActivityKind::idle}));
    feed.signal(ActivityKind::appSwitch, t);
    for (double offset : {0.0, 1.0, 2.999, -10.0})
        EXPECT_EQ(feed.getCaptureParams(t + offset), (CaptureParams{1.0, ActivityKind::appSwitch})) << offset;
    for (double offset : {3.0, 60.0})
        EXPECT_EQ(feed.getCaptureParams(t + offset), (CaptureParams{3.0, ActivityKind::appSwitch})) << offset;
    feed.signal(ActivityKind::appSwitch, Instant(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(feed.getCaptureParams(t).interval, 3.0);  // not a number: not within the window
}

TEST(ActivityFeed, KindTexts) {
    EXPECT_EQ(text(ActivityKind::appSwitch), "appSwitch");
    EXPECT_EQ(activityKind("typing"), ActivityKind::typing);
    EXPECT_EQ(activityKind("app_switch"), std::nullopt);
}

class ScriptedBrowsers : public Platform::BrowserScripting {
public:
    std::optional<std::vector<std::string>> run(std::string_view source) override {
        scripts.emplace_back(source);
        return answer;
    }
    std::optional<std::vector<std::string>> answer;
    std::vector<std::string> scripts;
};

TEST(NativeIncognitoCache, CachesAnswersForTwoSecondsAndFailuresForThirty) {
    auto browsers = std::make_shared<ScriptedBrowsers>();
    double now = 1000;
    NativeIncognitoCache cache(browsers, [&] { return now; });

    browsers->answer = std::vector<std::string>{"Secret Tab"};
    EXPECT_TRUE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    now += 1.9;
    EXPECT_FALSE(cache.isPrivate("com.google.Chrome", "Other Tab"));
    EXPECT_EQ(browsers->scripts.size(), 1u);  // answered from the cache
    now += 0.1;
    browsers->answer.reset();                  // the browser can no longer be asked
    EXPECT_FALSE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 2u);
    now += 29.9;
    browsers->answer = std::vector<std::string>{"Secret Tab"};
    EXPECT_FALSE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 2u);  // the failure still holds
    now += 0.1;
    EXPECT_TRUE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 3u);

    // Each browser has its own entry; other applications are never asked.
    EXPECT_FALSE(cache.isPrivate("com.brave.Browser", "Nothing"));
    EXPECT_EQ(browsers->scripts.size(), 4u);
    EXPECT_NE(browsers->scripts.back().find("application \"Brave Browser\" is running"), std::string::npos);
    EXPECT_FALSE(cache.isPrivate("org.mozilla.firefox", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 4u);
}

TEST(NativeIncognitoCache, SharedCacheReadsNotPrivate) {
    // Linux has no scripting service that answers: the window reads as not private.
    EXPECT_FALSE(NativeIncognitoCache::shared().isPrivate("com.google.Chrome", "Any"));
}

}  // namespace

#include "ruvuzavoreduvoz/Capture/CaptureFailure.hpp"

namespace {

TEST(CaptureFailure, FailuresMapToGapCauses) {
    using ruvuzavoreduvoz::GapCause;
    const std::pair<ruvuzavoreduvoz::CaptureError, GapCause> cases[] = {
        {CaptureError::permission(), GapCause::permission},
        {CaptureError::protectedInput(), GapCause::protectedInput},
        {CaptureError::excluded(), GapCause::excluded},
        {CaptureError::noForeground(), GapCause::noForeground},
        {CaptureError::system(-1), GapCause::readFailure},
        {CaptureError::incoherent(), GapCause::readFailure},
        {CaptureError::timeout(), GapCause::readFailure},
        {CaptureError::overflow(), GapCause::readFailure},
    };
    for (const auto& [error, cause] : cases) {
        EXPECT_EQ(gapCause(error), cause) << error.code();
        EXPECT_EQ(gapCause(std::make_exception_ptr(error)), cause) << error.code();
    }
    EXPECT_EQ(gapCause(std::make_exception_ptr(std::runtime_error("disk"))), GapCause::readFailure);
    EXPECT_EQ(gapCause(std::make_exception_ptr(42)), GapCause::readFailure);
}

}  // namespace
