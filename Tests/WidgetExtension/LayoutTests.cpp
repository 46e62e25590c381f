#include "WidgetExtension/Layout.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace WidgetExtension {
namespace {

TEST(LayoutTests, StacksShareTheRoomLeftAmongSpacers) {
    const QRectF frame(10, 20, 100, 40);
    const std::vector<QRectF> row =
        stack(frame, Axis::horizontal, {StackItem::fixed(20), StackItem::spacer(), StackItem::fixed(30)}, 5);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], QRectF(10, 20, 20, 40));
    EXPECT_EQ(row[1], QRectF(35, 20, 40, 40));
    EXPECT_EQ(row[2], QRectF(80, 20, 30, 40));

    const std::vector<QRectF> column =
        stack(frame, Axis::vertical, {StackItem::spacer(2), StackItem::fixed(10), StackItem::spacer(2)}, 0);
    EXPECT_EQ(column[0], QRectF(10, 20, 100, 15));
    EXPECT_EQ(column[1], QRectF(10, 35, 100, 10));
    EXPECT_EQ(column[2], QRectF(10, 45, 100, 15));

    // Too little room: spacers keep their minimum, nothing is negative.
    const std::vector<QRectF> tight = stack(QRectF(0, 0, 10, 10), Axis::horizontal,
                                            {StackItem::fixed(8), StackItem::spacer(1), StackItem::fixed(8)}, 0);
    EXPECT_EQ(tight[1].width(), 1);
}

TEST(LayoutTests, AlignmentAndPadding) {
    const QRectF frame(0, 0, 100, 50);
    struct Case {
        Alignment alignment;
        QPointF topLeft;
    };
    const std::vector<Case> cases{
        {Alignment::topLeading, {0, 0}},   {Alignment::top, {40, 0}},        {Alignment::topTrailing, {80, 0}},
        {Alignment::center, {40, 20}},     {Alignment::bottomLeading, {0, 40}},
        {Alignment::bottomTrailing, {80, 40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(align(frame, QSizeF(20, 10), c.alignment).topLeft(), c.topLeft) << static_cast<int>(c.alignment);
    EXPECT_EQ(inset(frame, Insets::symmetric(12, 8)), QRectF(12, 8, 76, 34));
    EXPECT_EQ(inset(QRectF(0, 0, 10, 10), Insets::all(8)), QRectF(8, 8, 0, 0));
    EXPECT_EQ(outset(QSizeF(10, 5), Insets::all(6)), QSizeF(22, 17));
}

TEST(LayoutTests, TextShrinksDownToItsMinimumScale) {
    FixedTextMeasure measure;
    measure.set("label", 60);  // 60 wide at 10 pt
    struct Case {
        double width, size;
    };
    // At 9 pt the label is 54 wide: fits in 54 and more, shrinks in between, never below 0.75 x 9.
    const std::vector<Case> cases{{54, 9}, {100, 9}, {48, 8}, {40.5, 6.75}, {10, 6.75}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fittingSize(measure, "label", 9, 400, c.width, 0.75), c.size) << c.width;
    // Unlisted texts measure per character; fractional sizes are kept.
    EXPECT_DOUBLE_EQ(measure.width("漢字ab", 7.5, 400), 4 * 0.5 * 7.5);
    EXPECT_DOUBLE_EQ(measure.lineHeight(10, 400), 12);
}

}  // namespace
}  // namespace WidgetExtension
