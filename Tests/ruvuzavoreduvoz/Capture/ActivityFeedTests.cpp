#include "ruvuzavoreduvoz/Capture/ActivityFeed.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;
using Platform::Instant;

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

}  // namespace
