#pragma once

#include <cstdint>
#include <vector>

namespace MacHost {

// A decoded icon, ready to draw: `width` × `height` pixels, rows from the top, each pixel 0xAARRGGBB
// with premultiplied alpha (the layout of QImage::Format_ARGB32_Premultiplied, so a view wraps the
// pixels without converting them).
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels{};

    friend bool operator==(const IconImage&, const IconImage&) = default;
};

}  // namespace MacHost
