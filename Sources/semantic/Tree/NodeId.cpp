#include "semantic/Tree/NodeId.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

nlohmann::json NodeId::toJson() const { return rawValue; }

NodeId NodeId::fromJson(const nlohmann::json& value) {
    return NodeId(::Platform::Json::decode<std::uint32_t>(value));
}

}  // namespace semantic
