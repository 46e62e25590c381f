#include "MacHost/Composition/Avatar.hpp"

namespace MacHost::Avatar {

namespace {

using M = GlyphPath::Move;
using L = GlyphPath::Line;
using Q = GlyphPath::Quad;
using C = GlyphPath::Cubic;
using Z = GlyphPath::Close;

// The outlines as drawn, y down; curves end point first.
GlyphPath outline(TolviShape shape) {
    switch (shape) {
        case TolviShape::round:
            return {{GlyphPath::Ellipse{{1.5, 1.5}, 15, 15, Affine::identity()}}};
        case TolviShape::pebble:
            return {{M{{3, 4}}, C{{16, 6}, {6, 0}, {14, 1}}, C{{7, 16}, {19, 12}, {13, 17}}, C{{3, 4}, {1, 16}, {0, 9}},
                     Z{}}};
        case TolviShape::frame:
            return {{M{{9, 2}}, L{{12.8, 2}}, Q{{16, 5.2}, {16, 2}}, L{{16, 12.8}}, Q{{12.8, 16}, {16, 16}},
                     L{{5.2, 16}}, Q{{2, 12.8}, {2, 16}}, L{{2, 5.2}}, Q{{5.2, 2}, {2, 2}}, Z{}}};
        case TolviShape::wide:
            return {{M{{5, 3}}, L{{13, 3}}, Q{{17, 7}, {17, 3}}, L{{17, 11}}, Q{{13, 15}, {17, 15}}, L{{5, 15}},
                     Q{{1, 11}, {1, 15}}, L{{1, 7}}, Q{{5, 3}, {1, 3}}, Z{}}};
        case TolviShape::triangle:
            return {{M{{7, 2.8}}, Q{{11, 2.8}, {9, 0}}, L{{16, 12}}, Q{{14, 16}, {18, 16}}, L{{4, 16}},
                     Q{{2, 12}, {0, 16}}, Z{}}};
        case TolviShape::hexagon:
            return {{M{{6, 2}}, L{{12, 2}}, Q{{14, 3.5}, {13, 2}}, L{{16.5, 7.5}}, Q{{16.5, 10.5}, {17.5, 9}},
                     L{{14, 14.5}}, Q{{12, 16}, {13, 16}}, L{{6, 16}}, Q{{4, 14.5}, {5, 16}}, L{{1.5, 10.5}},
                     Q{{1.5, 7.5}, {0.5, 9}}, L{{4, 3.5}}, Q{{6, 2}, {5, 2}}, Z{}}};
        case TolviShape::cloud:
            return {{M{{4, 6}}, C{{9, 3}, {2, 2}, {7, 0}}, C{{15, 6}, {12, 0}, {17, 3}}, C{{14, 14}, {19, 8}, {17, 14}},
                     C{{6, 15}, {12, 18}, {7, 17}}, C{{4, 6}, {0, 16}, {-1, 8}}, Z{}}};
        case TolviShape::drop:
            return {{M{{9, 1}}, C{{16.5, 11}, {11, 4}, {16.5, 7}},
                     C{{9, 17}, {16.5, 14.313708498984761}, {13.142135623730951, 17}},
                     C{{1.5, 11}, {4.857864376269048, 17}, {1.5, 14.313708498984761}}, C{{9, 1}, {1.5, 7}, {7, 4}},
                     Z{}}};
    }
    return {};
}

}  // namespace

GlyphPath body(TolviShape shape) { return outline(shape).transformed(webToQuartz); }

}  // namespace MacHost::Avatar
