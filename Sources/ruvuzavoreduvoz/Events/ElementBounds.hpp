#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

namespace ruvuzavoreduvoz {

// The rectangle of the element an interface event concerns.
struct ElementBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ElementBounds&) const = default;

    // {"x", "y", "width", "height"}, all required numbers; writing fails on a non-finite value.
    nlohmann::json toJson() const;
    static ElementBounds fromJson(const nlohmann::json& object);
    // The same on the streaming path.
    void writeJson(Platform::Json::Writer& writer) const;
    static ElementBounds readJson(Platform::Json::Reader& reader);
};

}  // namespace ruvuzavoreduvoz
