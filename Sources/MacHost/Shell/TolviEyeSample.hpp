#pragma once

#include "MacHost/Composition/GlyphPath.hpp"

namespace MacHost {

// The geometry of one eye layer in a frame: the transform from the eye's own frame (origin at its
// centre, y up) into the y-up glyph box, the eye's size there, and how it is drawn.
struct TolviEyeSample {
    Affine transform;
    double width = 0;
    double height = 0;
    bool cross = false;   // the failed look
    bool inward = false;  // the absorbed look: an inward-facing bracket
    bool right = false;   // the bracket is the right-hand eye and is mirrored

    friend bool operator==(const TolviEyeSample&, const TolviEyeSample&) = default;
};

}  // namespace MacHost
