#include "LocalStore/Frames/FrameObjects.hpp"

namespace LocalStore {

FrameObjects FrameObjects::from(const Observation& observation) {
    FrameObjects objects{
        .frameID = observation.frameID,
        .capturedAt = observation.capturedAt,
        .appID = observation.app ? observation.app->appID : std::nullopt,
        .url = observation.url,
        .gaps = observation.gaps,
        .status = observation.status,
        .items = {},
    };
    for (const SemanticVersion& version : observation.items) {
        if (version.item.parentLocalID) continue;
        SemanticVersion topLevel = version;
        topLevel.item.sourceNodes.clear();
        objects.items.push_back(std::move(topLevel));
    }
    return objects;
}

}  // namespace LocalStore
