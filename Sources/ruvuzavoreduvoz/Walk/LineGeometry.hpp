#pragma once

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "ruvuzavoreduvoz/Capture/TreeWalkerConfig.hpp"
#include "ruvuzavoreduvoz/Snapshot/LineSpan.hpp"
#include "ruvuzavoreduvoz/Snapshot/NodeBounds.hpp"
#include "ruvuzavoreduvoz/Snapshot/Rect.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvuzavoreduvoz {

// What line measurement may still spend in one walk, shared by all its elements: one snapshot
// creates it and every line query and line measurement takes one call from it.
struct LineGeometryBudget {
    // Parameterised-attribute calls still allowed.
    std::int64_t calls = 0;
    // No call is made at or after this moment, in seconds of the clock's uptime (a clock that a
    // change of the wall clock cannot move).
    double deadline = 0;

    // The budget of a walk that starts at uptime `start`: max(0, `lineBoundsMaxCallsPerFrame`) calls
    // until `start` plus the shorter of the walk's time and `lineBoundsTimeBudget`.
    static LineGeometryBudget forWalk(const TreeWalkerConfig& config, double start);

    // Whether one more call may be made at uptime `now`.
    bool allows(double now) const { return calls >= 1 && now < deadline; }

    bool operator==(const LineGeometryBudget&) const = default;
};

// Where each visual line of a multi-line text element sits in the window. The line starts come
// from "AXLineForIndex" by bisection over the text's UTF-16 offsets; each line is then measured with
// "AXBoundsForRange". No error escapes: a failure gives no geometry for the element, or one missing
// line.
struct LineGeometry {
    struct Request {
        Platform::Accessibility& accessibility;
        // Tells the time the budget's deadline is compared with.
        const Platform::Clock& clock;
        const Platform::AccessibilityElement& element;
        // The node's captured text, which the element's UTF-16 offsets count.
        std::string_view text;
        // The most lines measured for this element.
        std::int64_t maxLines = 0;
        // The walk's budget; updated in place.
        LineGeometryBudget& budget;
        // Turns a screen rectangle into bounds relative to the walk's reference rectangle.
        std::function<std::optional<NodeBounds>(const Rect&)> normalize;
    };

    // The element's lines, at least two; none for a single line, an empty text, fewer than two
    // lines allowed, a spent budget while looking for line starts, or fewer than two measured lines.
    static std::optional<std::vector<LineSpan>> capture(const Request& request);

    // A UTF-16 range of `text` as Unicode scalars: the start and the count. None for a negative
    // start, a length below 1, a range past the end, or a range that starts or ends inside a
    // surrogate pair.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> scalarRange(
        std::u16string_view text, const Platform::AccessibilityRange& range);
    // The same for a UTF-8 text (read as its UTF-16 form).
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> scalarRange(
        std::string_view text, const Platform::AccessibilityRange& range);

    // The UTF-16 form of a UTF-8 text; ill-formed sequences become U+FFFD.
    static std::u16string utf16(std::string_view text);
};

}  // namespace ruvuzavoreduvoz
