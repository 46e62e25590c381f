#include "MacHost/Shell/PerformanceSignposts.hpp"

#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

namespace MacHost {
namespace {

TEST(PerformanceSignposts, OnlyTheProductionIdentifierKeepsAnything) {
    struct Row {
        const char* info;
        bool enabled;
    };
    for (const Row& row : {Row{R"({"CFBundleIdentifier":"app.tolvi.icon-review"})", false}, Row{R"({})", false},
                           Row{R"({"CFBundleIdentifier":true})", false},
                           Row{R"({"CFBundleIdentifier":"app.tolvi.mac"})", true}}) {
        SCOPED_TRACE(row.info);
        Platform::Log::Signposter signposter =
            Performance::signposterFor(Platform::BundleInfo::fromJson(Platform::Json::parse(row.info)));
        EXPECT_EQ(signposter.isEnabled(), row.enabled);
        const Platform::Log::SignpostInterval state = signposter.begin(Performance::panelOpen);
        signposter.end(Performance::panelOpen, state);
        signposter.event(Performance::launchReady);
        EXPECT_EQ(signposter.summary(Performance::panelOpen).intervals, row.enabled ? 1u : 0u);
        EXPECT_EQ(signposter.summary(Performance::launchReady).events, row.enabled ? 1u : 0u);
    }
}

TEST(PerformanceSignposts, TheProcessSignposterFollowsTheBuildsIdentifier) {
    // The tests run beside the build's Info.json, which names the production identifier.
    ASSERT_TRUE(Performance::signposter().isEnabled());
    EXPECT_EQ(&Performance::signposter(), &Performance::signposter());
    const auto before = Performance::signposter().summary(Performance::iconRefresh).intervals;
    Performance::end(Performance::iconRefresh, Performance::begin(Performance::iconRefresh));
    EXPECT_EQ(Performance::signposter().summary(Performance::iconRefresh).intervals, before + 1);
}

}  // namespace
}  // namespace MacHost
