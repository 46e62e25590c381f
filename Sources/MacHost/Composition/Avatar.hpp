#pragma once

#include "MacHost/Composition/GlyphPath.hpp"
#include "MacHost/Composition/TolviShape.hpp"

namespace MacHost::Avatar {

// (x, y) → (x, 18 − y): from the y-down glyph box, in which the outlines are written, to the y-up
// box of the layers that show them.
inline constexpr Affine webToQuartz{1, 0, 0, -1, 0, 18};

// The body outline of `shape` in the 18 × 18 box, y up.
GlyphPath body(TolviShape shape);

}  // namespace MacHost::Avatar
