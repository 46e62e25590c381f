// Line geometry read from a real desktop: the Qt fixture's three-line text, measured through the
// AT-SPI layer (Tests/Support/DesktopSession).

#include "ruvuzavoreduvoz/Walk/LineGeometry.hpp"

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Snapshot/AXMeasurement.hpp"
#include "Support/AccessibleTree.hpp"
#include "Support/DesktopSession.hpp"
#include "ruvuzavoreduvoz/Walk/DesktopWindow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

namespace Attr = Platform::AccessibilityAttribute;
using Platform::AccessibilityElement;

using ::Testing::elementOf;
using ::Testing::frameOf;

bool inside(const Rect& inner, const Rect& outer) {
    return inner.width > 0 && inner.height > 0 && inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
}

TEST(LineGeometryDesktopTests, MeasuresTheFixturesThreeLinesInsideTheWindow) {
    std::unique_ptr<Testing::DesktopSession> session;
    try {
        session = std::make_unique<Testing::DesktopSession>(Testing::DesktopSession::Parameters{});
    } catch (const std::exception& error) {
        GTEST_FAIL() << "no desktop session: " << error.what();
    }
    session->exportToThisProcess();
    Platform::AtspiAccessibility layer(Platform::AtspiAccessibility::Parameters{.defaultTimeout = 2.0});

    std::optional<AccessibilityElement> application;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] { return (application = layer.application(session->fixturePid())).has_value(); }, 20.0))
        << session->logs();
    std::optional<AccessibilityElement> window;
    ASSERT_TRUE(Testing::DesktopSession::waitUntil(
        [&] { return (window = elementOf(layer.value(*application, Attr::focusedWindow))).has_value(); }, 10.0));
    const auto frame = frameOf(layer, *window);
    ASSERT_TRUE(frame);
    const auto notes = ::Testing::findAccessible(layer, *window, "AXTextArea", "Notes");
    ASSERT_TRUE(notes);
    const std::string text = ::Testing::accessibleText(layer.value(*notes, Attr::value));
    ASSERT_EQ(text, "First line of the notes\nSecond line \xF0\x9F\x98\x80 of the notes\nThird line");

    const auto clock = Platform::systemClock();
    LineGeometryBudget budget{.calls = 300, .deadline = clock->uptime() + 30};
    std::vector<Rect> measured;
    const auto spans = LineGeometry::capture(LineGeometry::Request{
        .accessibility = layer,
        .clock = *clock,
        .element = *notes,
        .text = text,
        .maxLines = 30,
        .budget = budget,
        .normalize =
            [&](const Rect& rect) {
                measured.push_back(rect);
                return AXMeasurement::normalized(rect, *frame);
            },
    });

    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->size(), 3u);
    // Line starts in scalars: the emoji on the second line is one.
    const auto scalarsBefore = [&](std::string_view part) {
        return static_cast<std::uint32_t>(Platform::Text::scalarCount(std::string_view(text).substr(0, text.find(part))));
    };
    EXPECT_EQ((*spans)[0].charStart, 0u);
    EXPECT_EQ((*spans)[1].charStart, scalarsBefore("Second"));
    EXPECT_EQ((*spans)[2].charStart, scalarsBefore("Third"));
    EXPECT_EQ((*spans)[2].charStart + (*spans)[2].charCount, Platform::Text::scalarCount(text));
    ASSERT_EQ(measured.size(), 3u);
    for (std::size_t i = 0; i < measured.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(inside(measured[i], *frame)) << measured[i].x << "," << measured[i].y << " " << measured[i].width
                                                 << "x" << measured[i].height;
        const NodeBounds& bounds = (*spans)[i].bounds;
        EXPECT_GE(bounds.left, 0.0f);
        EXPECT_GE(bounds.top, 0.0f);
        EXPECT_LE(bounds.left + bounds.width, 1.0f + 1e-6f);
        EXPECT_LE(bounds.top + bounds.height, 1.0f + 1e-6f);
    }
}

}  // namespace
}  // namespace ruvuzavoreduvoz
