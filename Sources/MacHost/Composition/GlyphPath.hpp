#pragma once

#include <variant>
#include <vector>

namespace MacHost {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// An affine transform (a, b, c, d, tx, ty): a point (x, y) goes to (a·x + c·y + tx, b·x + d·y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine identity() { return {}; }
    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
    static Affine rotation(double radians);

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // `first` applied, then this transform.
    Affine after(const Affine& first) const;
    // This transform with a translation (x, y) in its own frame applied first.
    Affine translated(double x, double y) const { return after(translation(x, y)); }
    // This transform with a rotation in its own frame applied first.
    Affine rotated(double radians) const { return after(rotation(radians)); }

    friend bool operator==(const Affine&, const Affine&) = default;
};

// A vector outline as a list of segments, in the order drawn. Curves keep their end point first,
// as the glyph table writes them: a drawing layer that takes the end point last converts when it
// draws.
struct GlyphPath {
    struct Move { Point to; };
    struct Line { Point to; };
    struct Quad { Point to; Point control; };
    struct Cubic { Point to; Point control1; Point control2; };
    // An ellipse inscribed in a rectangle, as its own closed subpath.
    struct Ellipse { Point origin; double width; double height; Affine transform; };
    struct Close {};
    using Segment = std::variant<Move, Line, Quad, Cubic, Ellipse, Close>;

    std::vector<Segment> segments;

    // Every point transformed; an ellipse keeps its rectangle and composes the transform.
    GlyphPath transformed(const Affine& transform) const;
};

bool operator==(const GlyphPath::Move&, const GlyphPath::Move&);
bool operator==(const GlyphPath::Line&, const GlyphPath::Line&);
bool operator==(const GlyphPath::Quad&, const GlyphPath::Quad&);
bool operator==(const GlyphPath::Cubic&, const GlyphPath::Cubic&);
bool operator==(const GlyphPath::Ellipse&, const GlyphPath::Ellipse&);
bool operator==(const GlyphPath::Close&, const GlyphPath::Close&);

}  // namespace MacHost
