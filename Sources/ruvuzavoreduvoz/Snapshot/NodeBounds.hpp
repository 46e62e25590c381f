#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

namespace ruvuzavoreduvoz {

// A rectangle as four fractions of a snapshot's reference rectangle: the monitor rectangle of the
// walk when it has a positive size, otherwise the window's own rectangle.
struct NodeBounds {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    bool operator==(const NodeBounds&) const = default;

    // {"left", "top", "width", "height"}, all required numbers, each written in the shortest text
    // that reads back to the same float (Json::ShortFloat). Writing fails on a non-finite value;
    // reading fails on a number outside the range of a 32-bit float.
    nlohmann::json toJson() const;
    static NodeBounds fromJson(const nlohmann::json& object);
    // The same on the streaming path.
    void writeJson(Platform::Json::Writer& writer) const;
    static NodeBounds readJson(Platform::Json::Reader& reader);
};

}  // namespace ruvuzavoreduvoz
