#include "ruvuzavoreduvoz/Walk/LineGeometry.hpp"

#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace ruvuzavoreduvoz {
namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Scalars in `units`: a high surrogate followed by a low one is one scalar; a lone surrogate, one.
std::uint64_t scalarsIn(std::u16string_view units) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        ++count;
        if (isHighSurrogate(units[i]) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) ++i;
    }
    return count;
}

// Whether `offset` lies between the two halves of a pair: the unit there is a low surrogate and
// the offset is neither the start nor the end.
bool insidePair(std::u16string_view text, std::size_t offset) {
    return offset != 0 && offset != text.size() && isLowSurrogate(text[offset]);
}

// One parameterised read, spending one call of the budget, and one more for each further request the
// accessibility layer tells it took to answer.
Platform::AccessibilityReading budgetedRead(const LineGeometry::Request& request, std::string_view attribute,
                                            Platform::AccessibilityValue parameter) {
    LineGeometryBudget& budget = request.budget;
    --budget.calls;
    Platform::CountedReading counted =
        request.accessibility.countedParameterizedValue(request.element, attribute, parameter);
    if (counted.requests > 1) budget.calls -= counted.requests - 1;
    return std::move(counted.reading);
}

// The line number of a UTF-16 offset, spending one call of the budget (or more, see budgetedRead);
// none when the budget is spent, the call fails or the answer is no number.
std::optional<std::int64_t> lineAt(const LineGeometry::Request& request, std::int64_t index) {
    if (!request.budget.allows(request.clock.uptime())) return std::nullopt;
    const Platform::AccessibilityReading reading =
        budgetedRead(request, Platform::AccessibilityAttribute::lineForIndex, Platform::AccessibilityValue(index));
    if (!reading) return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&*reading)) return *integer;
    if (const auto* real = std::get_if<double>(&*reading)) {
        // Only numbers an integer can hold; anything else is no line.
        if (!std::isfinite(*real) || *real <= -9.2e18 || *real >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

}  // namespace

LineGeometryBudget LineGeometryBudget::forWalk(const TreeWalkerConfig& config, double start) {
    const double walkTime = config.walkTimeoutOverride.value_or(config.timeout);
    return LineGeometryBudget{.calls = std::max<std::int64_t>(0, config.lineBoundsMaxCallsPerFrame),
                              .deadline = start + std::min(walkTime, config.lineBoundsTimeBudget)};
}

std::u16string LineGeometry::utf16(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t scalar = Platform::Text::nextScalar(text, offset);
        if (scalar >= 0x10000) {
            const char32_t value = scalar - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(scalar));
        }
    }
    return units;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> LineGeometry::scalarRange(
    std::u16string_view text, const Platform::AccessibilityRange& range) {
    const auto size = static_cast<std::int64_t>(text.size());
    if (range.location < 0 || range.location > size || range.length < 1) return std::nullopt;
    if (range.length > size - range.location) return std::nullopt;
    const auto start = static_cast<std::size_t>(range.location);
    const auto end = static_cast<std::size_t>(range.location + range.length);
    if (insidePair(text, start) || insidePair(text, end)) return std::nullopt;
    const std::uint64_t before = scalarsIn(text.substr(0, start));
    const std::uint64_t count = scalarsIn(text.substr(start, end - start));
    constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    if (before > most || count > most) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(before), static_cast<std::uint32_t>(count)};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> LineGeometry::scalarRange(
    std::string_view text, const Platform::AccessibilityRange& range) {
    return scalarRange(std::u16string_view(utf16(text)), range);
}

std::optional<std::vector<LineSpan>> LineGeometry::capture(const Request& request) {
    if (request.text.empty() || request.maxLines < 2) return std::nullopt;
    const std::u16string units = utf16(request.text);
    const auto n = static_cast<std::int64_t>(units.size());

    const std::optional<std::int64_t> last = lineAt(request, n - 1);
    if (!last || *last <= 0 || *last >= n) return std::nullopt;

    // Line starts: the first offset of each line, found by bisection from the previous start.
    std::vector<std::int64_t> starts{0};
    const std::int64_t lines = std::min(request.maxLines, *last + 1);
    for (std::int64_t k = 1; k < lines; ++k) {
        const std::int64_t previous = starts.back();
        std::int64_t lo = previous;
        std::int64_t hi = n;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            const std::optional<std::int64_t> line = lineAt(request, mid);
            if (!line) return std::nullopt;
            if (*line < k) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo <= previous || lo >= n) break;
        starts.push_back(lo);
    }
    starts.push_back(n);

    // Line rectangles; a line that cannot be measured is left out.
    std::vector<LineSpan> spans;
    LineGeometryBudget& budget = request.budget;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (!budget.allows(request.clock.uptime())) break;
        const Platform::AccessibilityRange range{starts[i], starts[i + 1] - starts[i]};
        const Platform::AccessibilityReading reading =
            budgetedRead(request, Platform::AccessibilityAttribute::boundsForRange, Platform::AccessibilityValue(range));
        if (!reading) continue;
        const auto* rect = std::get_if<Platform::AccessibilityRect>(&*reading);
        if (!rect) continue;
        const std::optional<NodeBounds> bounds =
            request.normalize ? request.normalize(Rect{rect->x, rect->y, rect->width, rect->height}) : std::nullopt;
        if (!bounds) continue;
        const auto scalars = scalarRange(std::u16string_view(units), range);
        if (!scalars) continue;
        spans.push_back(LineSpan{.charStart = scalars->first, .charCount = scalars->second, .bounds = *bounds});
    }
    if (spans.size() < 2) return std::nullopt;
    return spans;
}

}  // namespace ruvuzavoreduvoz
