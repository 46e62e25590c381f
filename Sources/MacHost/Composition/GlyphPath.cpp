#include "MacHost/Composition/GlyphPath.hpp"

#include <cmath>

namespace MacHost {

Affine Affine::rotation(double radians) {
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    return {c, s, -s, c, 0, 0};
}

Affine Affine::after(const Affine& first) const {
    return {a * first.a + c * first.b,       b * first.a + d * first.b,
            a * first.c + c * first.d,       b * first.c + d * first.d,
            a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
}

GlyphPath GlyphPath::transformed(const Affine& transform) const {
    GlyphPath result;
    result.segments.reserve(segments.size());
    for (const Segment& segment : segments) {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Move>) result.segments.push_back(Move{transform.apply(s.to)});
                if constexpr (std::is_same_v<S, Line>) result.segments.push_back(Line{transform.apply(s.to)});
                if constexpr (std::is_same_v<S, Quad>)
                    result.segments.push_back(Quad{transform.apply(s.to), transform.apply(s.control)});
                if constexpr (std::is_same_v<S, Cubic>)
                    result.segments.push_back(
                        Cubic{transform.apply(s.to), transform.apply(s.control1), transform.apply(s.control2)});
                if constexpr (std::is_same_v<S, Ellipse>)
                    result.segments.push_back(Ellipse{s.origin, s.width, s.height, transform.after(s.transform)});
                if constexpr (std::is_same_v<S, Close>) result.segments.push_back(Close{});
            },
            segment);
    }
    return result;
}

bool operator==(const GlyphPath::Move& l, const GlyphPath::Move& r) { return l.to == r.to; }
bool operator==(const GlyphPath::Line& l, const GlyphPath::Line& r) { return l.to == r.to; }
bool operator==(const GlyphPath::Quad& l, const GlyphPath::Quad& r) { return l.to == r.to && l.control == r.control; }
bool operator==(const GlyphPath::Cubic& l, const GlyphPath::Cubic& r) {
    return l.to == r.to && l.control1 == r.control1 && l.control2 == r.control2;
}
bool operator==(const GlyphPath::Ellipse& l, const GlyphPath::Ellipse& r) {
    return l.origin == r.origin && l.width == r.width && l.height == r.height && l.transform == r.transform;
}
bool operator==(const GlyphPath::Close&, const GlyphPath::Close&) { return true; }

}  // namespace MacHost
