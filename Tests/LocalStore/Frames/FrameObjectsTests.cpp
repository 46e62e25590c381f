#include "LocalStore/Frames/FrameObjects.hpp"

#include "LocalStore/Frames/FramesTestSupport.hpp"

#include <gtest/gtest.h>

namespace LocalStore {
namespace {

using namespace Testing;

TEST(FrameObjects, KeepsTopLevelItemsWithoutSourceNodes) {
    Observation observation = fullObservation();
    observation.items = {SemanticVersion{.versionID = "v1", .item = itemOf("a", std::nullopt)},
                         SemanticVersion{.versionID = "v2", .item = itemOf("b", "a")},
                         SemanticVersion{.versionID = "v3", .item = itemOf("c", std::nullopt)}};

    const FrameObjects objects = FrameObjects::from(observation);
    semantic::SemanticItem a = itemOf("a", std::nullopt);
    semantic::SemanticItem c = itemOf("c", std::nullopt);
    a.sourceNodes.clear();
    c.sourceNodes.clear();
    EXPECT_EQ(objects, (FrameObjects{.frameID = 42,
                                     .capturedAt = observation.capturedAt,
                                     .appID = "org.example.chat",
                                     .url = "https://example.org/a",
                                     .gaps = {"read_failure"},
                                     .status = ParseStatus::handled,
                                     .items = {SemanticVersion{.versionID = "v1", .item = a},
                                               SemanticVersion{.versionID = "v3", .item = c}}}));
}

TEST(FrameObjects, MayHaveNoItemsAndNoApplication) {
    Observation observation = fullObservation();
    observation.items = {SemanticVersion{.versionID = "v2", .item = itemOf("b", "a")}};
    observation.app.reset();
    FrameObjects objects = FrameObjects::from(observation);
    EXPECT_TRUE(objects.items.empty());
    EXPECT_EQ(objects.appID, std::nullopt);

    observation.app = semantic::AppIdentity{};
    observation.app->displayName = "No id";
    EXPECT_EQ(FrameObjects::from(observation).appID, std::nullopt);
}

}  // namespace
}  // namespace LocalStore
