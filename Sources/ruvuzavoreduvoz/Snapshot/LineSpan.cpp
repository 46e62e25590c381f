#include "ruvuzavoreduvoz/Snapshot/LineSpan.hpp"

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;

nlohmann::json LineSpan::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    object["char_start"] = charStart;
    object["char_count"] = charCount;
    object["bounds"] = bounds.toJson();
    return object;
}

LineSpan LineSpan::fromJson(const nlohmann::json& object) {
    return LineSpan{Json::required<std::uint32_t>(object, "char_start"),
                    Json::required<std::uint32_t>(object, "char_count"),
                    Json::required<NodeBounds>(object, "bounds")};
}

}  // namespace ruvuzavoreduvoz
