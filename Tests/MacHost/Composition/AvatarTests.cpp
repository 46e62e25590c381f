#include "MacHost/Composition/Avatar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace MacHost {
namespace {

struct Bounds {
    double minX = std::numeric_limits<double>::infinity(), maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity(), maxY = -std::numeric_limits<double>::infinity();
    void add(Point p) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
};

// The end points of the segments (not the control points).
Bounds endPoints(const GlyphPath& path) {
    Bounds bounds;
    for (const auto& segment : path.segments) {
        if (auto* m = std::get_if<GlyphPath::Move>(&segment)) bounds.add(m->to);
        if (auto* l = std::get_if<GlyphPath::Line>(&segment)) bounds.add(l->to);
        if (auto* q = std::get_if<GlyphPath::Quad>(&segment)) bounds.add(q->to);
        if (auto* c = std::get_if<GlyphPath::Cubic>(&segment)) bounds.add(c->to);
    }
    return bounds;
}

TEST(Avatar, RoundIsTheCircleOfRadiusSevenAndAHalfAboutTheCentre) {
    const GlyphPath round = Avatar::body(TolviShape::round);
    ASSERT_EQ(round.segments.size(), 1u);
    const auto* ellipse = std::get_if<GlyphPath::Ellipse>(&round.segments[0]);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->origin, (Point{1.5, 1.5}));
    EXPECT_EQ(ellipse->width, 15);
    EXPECT_EQ(ellipse->height, 15);
    // y-up: the centre stays at (9, 9), the top of the y-down box goes to the bottom.
    EXPECT_EQ(ellipse->transform.apply({9, 9}), (Point{9, 9}));
    EXPECT_EQ(ellipse->transform.apply({9, 1.5}), (Point{9, 16.5}));
    EXPECT_EQ(ellipse->transform, Avatar::webToQuartz);
}

TEST(Avatar, FrameAndTriangleSitWhereTheTableSaysFlipped) {
    const GlyphPath frame = Avatar::body(TolviShape::frame);
    EXPECT_EQ(std::get<GlyphPath::Move>(frame.segments.front()).to, (Point{9, 16}));
    const Bounds box = endPoints(frame);
    EXPECT_EQ(box.minX, 2);
    EXPECT_EQ(box.maxX, 16);
    EXPECT_EQ(box.minY, 2);
    EXPECT_EQ(box.maxY, 16);
    // Curves keep the end point first: the first corner ends at (16, 12.8) with its control at (16, 16).
    const auto& corner = std::get<GlyphPath::Quad>(frame.segments[2]);
    EXPECT_EQ(corner.to, (Point{16, 12.8}));
    EXPECT_EQ(corner.control, (Point{16, 16}));
    EXPECT_TRUE(std::holds_alternative<GlyphPath::Close>(frame.segments.back()));

    const GlyphPath triangle = Avatar::body(TolviShape::triangle);
    EXPECT_EQ(std::get<GlyphPath::Quad>(triangle.segments[1]).control, (Point{9, 18}));
    EXPECT_EQ(std::get<GlyphPath::Line>(triangle.segments[4]).to.y, 2);
    EXPECT_EQ(std::get<GlyphPath::Quad>(triangle.segments[3]).to.y, 2);
}

TEST(Avatar, EveryShapeStartsAtItsMovePointFlipped) {
    struct Row {
        TolviShape shape;
        Point start;  // y down, as written
    };
    for (const Row& row : {Row{TolviShape::pebble, {3, 4}}, Row{TolviShape::frame, {9, 2}}, Row{TolviShape::wide, {5, 3}},
                           Row{TolviShape::triangle, {7, 2.8}}, Row{TolviShape::hexagon, {6, 2}},
                           Row{TolviShape::cloud, {4, 6}}, Row{TolviShape::drop, {9, 1}}}) {
        const GlyphPath body = Avatar::body(row.shape);
        EXPECT_EQ(std::get<GlyphPath::Move>(body.segments.front()).to, (Point{row.start.x, 18 - row.start.y}))
            << text(row.shape);
        EXPECT_TRUE(std::holds_alternative<GlyphPath::Close>(body.segments.back())) << text(row.shape);
    }
    // The drop keeps its literals as written.
    const GlyphPath drop = Avatar::body(TolviShape::drop);
    const auto& lower = std::get<GlyphPath::Cubic>(drop.segments[3]);
    EXPECT_EQ(lower.control1.x, 4.857864376269048);
    EXPECT_EQ(lower.control2.y, 18 - 14.313708498984761);
}

TEST(Affine, ComposesInTheOrderGiven) {
    const Affine t = Affine::translation(10, 0).rotated(std::acos(-1.0) / 2);
    const Point p = t.apply({1, 0});
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    EXPECT_EQ(Affine::scale(2, 3).translated(1, 1).apply({0, 0}), (Point{2, 3}));
}

}  // namespace
}  // namespace MacHost
