#include "ruvuzavoreduvoz/Players/PlaybackPosition.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

nlohmann::json PlaybackPosition::toJson() const {
    nlohmann::json o = nlohmann::json::object();
    Json::set(o, "position", position);
    Json::set(o, "duration", duration);
    Json::setOptional(o, "paused", paused);
    return o;
}

PlaybackPosition PlaybackPosition::fromJson(const nlohmann::json& o) {
    return PlaybackPosition{Json::required<double>(o, "position"), Json::required<double>(o, "duration"),
                            Json::optional<bool>(o, "paused")};
}

}  // namespace ruvuzavoreduvoz
