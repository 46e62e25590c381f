#pragma once

#include <cstdint>

#include "Platform/Foundation/JsonFwd.hpp"

#include "ruvuzavoreduvoz/Snapshot/NodeBounds.hpp"

namespace ruvuzavoreduvoz {

// One visual line of a multi-line text element. Offsets count Unicode scalars of the node's text.
struct LineSpan {
    std::uint32_t charStart = 0;
    std::uint32_t charCount = 0;
    NodeBounds bounds;

    bool operator==(const LineSpan&) const = default;

    // {"char_start", "char_count", "bounds"}, all required.
    nlohmann::json toJson() const;
    static LineSpan fromJson(const nlohmann::json& object);
    // The same on the streaming path.
    void writeJson(Platform::Json::Writer& writer) const;
    static LineSpan readJson(Platform::Json::Reader& reader);

    // Whether the span lies within a text of `scalarCount` Unicode scalars.
    bool fitsWithin(std::uint64_t scalarCount) const {
        return std::uint64_t{charStart} + charCount <= scalarCount;
    }
};

}  // namespace ruvuzavoreduvoz
