#include "ruvuzavoreduvoz/Walk/LineGeometry.hpp"

#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Snapshot/AXMeasurement.hpp"

#include "Support/ForwardingAccessibility.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

using Platform::AccessibilityRange;
using Platform::AccessibilityRect;

// A window of 1000 x 1000 points at the origin holding one text element whose lines sit 20 points
// apart, each 500 points wide.
class LineGeometryTests : public ::testing::Test {
protected:
    // Adds the text element with `text` and a line starting at each of `starts` (UTF-16 offsets).
    Platform::AccessibilityElement textElement(const std::string& text, const std::vector<std::int64_t>& starts) {
        const auto application = layer.addApplication(501, "Editor");
        const auto window = layer.addElement(application, {{"AXRole", std::string("AXWindow")}});
        const auto element =
            layer.addElement(window, {{"AXRole", std::string("AXTextArea")}, {"AXValue", text}});
        std::vector<Platform::ScriptedAccessibility::Line> lines;
        for (std::size_t i = 0; i < starts.size(); ++i)
            lines.push_back({starts[i], AccessibilityRect{10, 20.0 * static_cast<double>(i), 500, 20}});
        layer.setLines(element, std::move(lines));
        layer.clearCalls();
        return element;
    }

    std::optional<std::vector<LineSpan>> capture(const Platform::AccessibilityElement& element,
                                                 const std::string& text, std::int64_t maxLines = 30) {
        return captureThrough(layer, element, text, maxLines);
    }

    // The same capture with its reads going through `accessibility` (a layer wrapping `layer`).
    std::optional<std::vector<LineSpan>> captureThrough(Platform::Accessibility& accessibility,
                                                        const Platform::AccessibilityElement& element,
                                                        const std::string& text, std::int64_t maxLines = 30) {
        return LineGeometry::capture(LineGeometry::Request{
            .accessibility = accessibility,
            .clock = clock,
            .element = element,
            .text = text,
            .maxLines = maxLines,
            .budget = budget,
            .normalize = [this](const Rect& rect) { return AXMeasurement::normalized(rect, reference); },
        });
    }

    std::size_t layerCalls() const { return layer.calls().size(); }

    static NodeBounds lineBounds(int line) {
        return NodeBounds{0.01f, 0.02f * static_cast<float>(line), 0.5f, 0.02f};
    }

    Platform::ScriptedAccessibility layer;
    Platform::VirtualClock clock;
    LineGeometryBudget budget{.calls = 300, .deadline = 0.4};
    Rect reference{0, 0, 1000, 1000};
};

TEST_F(LineGeometryTests, MeasuresEachLineInScalarsWhereCharactersOutsideTheBasicPlaneCountOnce) {
    // "ab\n" | "\U0001F600x\n" | "cd": the emoji takes two UTF-16 units and is one scalar.
    const std::string text = "ab\n\xF0\x9F\x98\x80x\ncd";
    const auto element = textElement(text, {0, 3, 7});

    const auto spans = capture(element, text);
    ASSERT_TRUE(spans);
    EXPECT_EQ(*spans, (std::vector<LineSpan>{
                          {.charStart = 0, .charCount = 3, .bounds = lineBounds(0)},
                          {.charStart = 3, .charCount = 3, .bounds = lineBounds(1)},
                          {.charStart = 6, .charCount = 2, .bounds = lineBounds(2)},
                      }));
    for (const LineSpan& span : *spans) EXPECT_TRUE(span.fitsWithin(Platform::Text::scalarCount(text)));
    // Every call, line queries and measurements alike, came out of the budget.
    EXPECT_EQ(300 - budget.calls, static_cast<std::int64_t>(layerCalls()));
}

TEST_F(LineGeometryTests, ASingleLineSpendsExactlyOneCallAndGivesNothing) {
    const std::string text = "one line only";
    const auto element = textElement(text, {0});
    EXPECT_FALSE(capture(element, text));
    EXPECT_EQ(budget.calls, 299);
    EXPECT_EQ(layer.calls(), (std::vector<Platform::ScriptedAccessibility::Call>{
                                 {"parameterizedValue", layer.calls().at(0).element, "AXLineForIndex"}}));
}

TEST_F(LineGeometryTests, MakesNoCallWithoutBudgetTimeOrSomethingToMeasure) {
    const std::string text = "first\nsecond\nthird";
    const auto element = textElement(text, {0, 6, 13});

    budget.calls = 0;
    EXPECT_FALSE(capture(element, text));
    EXPECT_EQ(budget.calls, 0);
    EXPECT_EQ(layerCalls(), 0u);

    budget.calls = -3;  // a negative budget is no budget
    EXPECT_FALSE(capture(element, text));
    EXPECT_EQ(layerCalls(), 0u);

    budget.calls = 300;
    clock.advance(0.4);  // at the deadline
    EXPECT_FALSE(capture(element, text));
    EXPECT_EQ(budget.calls, 300);
    EXPECT_EQ(layerCalls(), 0u);

    budget.deadline = 1.0;
    EXPECT_FALSE(capture(element, "", 30));
    EXPECT_FALSE(capture(element, text, 1));
    EXPECT_EQ(layerCalls(), 0u);
    EXPECT_TRUE(capture(element, text, 2));
}

TEST_F(LineGeometryTests, StopsAtTheLineLimitAndLetsTheLastSpanRunToTheEnd) {
    // Six lines (the last one is line 5), three allowed.
    const std::string text = "l0\nl1\nl2\nl3\nl4\nl5";
    const auto element = textElement(text, {0, 3, 6, 9, 12, 15});

    const auto spans = capture(element, text, 3);
    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->size(), 3u);
    EXPECT_EQ((*spans)[0].charStart, 0u);
    EXPECT_EQ((*spans)[1].charStart, 3u);
    EXPECT_EQ((*spans)[2].charStart, 6u);
    EXPECT_EQ((*spans)[2].charCount, 11u);  // from the start of line 2 to the end of the text
    // Lines 2 to 5 measured together: their union.
    EXPECT_EQ((*spans)[2].bounds, (NodeBounds{0.01f, 0.04f, 0.5f, 0.08f}));
}

TEST_F(LineGeometryTests, RunningOutWhileFindingStartsDropsAllButWhileMeasuringKeepsWhatWasMeasured) {
    const std::string text = "l0\nl1\nl2\nl3";
    const auto element = textElement(text, {0, 3, 6, 9});
    ASSERT_TRUE(capture(element, text));
    const std::int64_t used = 300 - budget.calls;
    const std::int64_t queries = used - 4;  // four measurements

    // One call short: the last line is not measured, three remain.
    budget.calls = used - 1;
    auto spans = capture(element, text);
    ASSERT_TRUE(spans);
    EXPECT_EQ(spans->size(), 3u);
    EXPECT_EQ(budget.calls, 0);

    // Room for the queries and one measurement: a single line is no geometry.
    budget.calls = queries + 1;
    EXPECT_FALSE(capture(element, text));

    // One call short of finding the starts: nothing, and nothing is measured.
    budget.calls = queries - 1;
    layer.clearCalls();
    EXPECT_FALSE(capture(element, text));
    for (const auto& call : layer.calls()) EXPECT_EQ(call.attributes, "AXLineForIndex");
}

// The layer of a fixture whose every parameterised read takes 10 ms of virtual time.
class TickingAccessibility final : public ::Testing::ForwardingAccessibility {
public:
    TickingAccessibility(Platform::Accessibility& layer, Platform::VirtualClock& clock)
        : ForwardingAccessibility(layer), clock_(clock) {}
    Platform::AccessibilityReading parameterizedValue(const Platform::AccessibilityElement& element,
                                                      std::string_view attribute,
                                                      const Platform::AccessibilityValue& parameter) override {
        clock_.advance(0.01);
        return inner_.parameterizedValue(element, attribute, parameter);
    }

private:
    Platform::VirtualClock& clock_;
};

TEST_F(LineGeometryTests, TheDeadlineEndsTheSearchOrTheMeasuringLikeASpentBudget) {
    const std::string text = "l0\nl1\nl2\nl3";
    const auto element = textElement(text, {0, 3, 6, 9});
    ASSERT_TRUE(capture(element, text));
    const std::int64_t queries = 300 - budget.calls - 4;

    TickingAccessibility ticking(layer, clock);
    const auto timed = [&](double deadline) {
        budget = LineGeometryBudget{.calls = 300, .deadline = clock.uptime() + deadline};
        return captureThrough(ticking, element, text);
    };
    // Time for the queries and two measurements: two lines.
    const auto spans = timed(0.01 * static_cast<double>(queries + 2) - 0.005);
    ASSERT_TRUE(spans);
    EXPECT_EQ(spans->size(), 2u);
    // The deadline passes during the search: nothing.
    EXPECT_FALSE(timed(0.01 * static_cast<double>(queries - 1) - 0.005));
    EXPECT_EQ(budget.calls, 300 - (queries - 1));
}

// A layer that tells how many requests each parameterised read took: `requests` each.
class CountingAccessibility final : public ::Testing::ForwardingAccessibility {
public:
    CountingAccessibility(Platform::Accessibility& layer, std::int64_t requests)
        : ForwardingAccessibility(layer), requests_(requests) {}
    Platform::CountedReading countedParameterizedValue(const Platform::AccessibilityElement& element,
                                                       std::string_view attribute,
                                                       const Platform::AccessibilityValue& parameter) override {
        return {inner_.parameterizedValue(element, attribute, parameter), requests_};
    }

private:
    std::int64_t requests_;
};

// The budget counts the layer's requests, not the queries: a layer that answers from what it kept
// costs one call a query, one that needed ten requests costs ten.
TEST_F(LineGeometryTests, ChargesEveryRequestTheLayerMadeToTheWalksBudget) {
    const std::string text = "l0\nl1\nl2\nl3";
    const auto element = textElement(text, {0, 3, 6, 9});
    const auto capturedWith = [&](std::int64_t requests, std::int64_t calls) {
        CountingAccessibility counting(layer, requests);
        budget = LineGeometryBudget{.calls = calls, .deadline = 0.4};
        return captureThrough(counting, element, text);
    };
    const auto once = capturedWith(0, 300);
    ASSERT_TRUE(once);
    const std::int64_t reads = 300 - budget.calls;
    EXPECT_EQ(capturedWith(1, 300), once);
    EXPECT_EQ(budget.calls, 300 - reads);
    EXPECT_EQ(capturedWith(10, 10 * reads), once);
    EXPECT_EQ(budget.calls, 0);
    // Ten requests a read leave too little for the search.
    EXPECT_FALSE(capturedWith(10, 10 * reads - 50));
}

TEST_F(LineGeometryTests, SkipsLinesOutsideTheReferenceAndNeedsTwoMeasuredLines) {
    const std::string text = "top\nbottom";
    const auto element = textElement(text, {0, 4});
    reference = Rect{0, 0, 1000, 15};  // the second line, at y = 20, starts far below it
    EXPECT_FALSE(capture(element, text));

    const std::string three = "top\nmiddle\nbottom";
    const auto other = textElement(three, {0, 4, 11});
    reference = Rect{0, 0, 1000, 36};  // the third line, at y = 40, lies outside
    const auto spans = capture(other, three);
    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->size(), 2u);
    EXPECT_EQ((*spans)[1].charStart, 4u);
    EXPECT_EQ((*spans)[1].charCount, 7u);
}

TEST_F(LineGeometryTests, AFailedLineQueryDropsTheElementsGeometry) {
    const std::string text = "first\nsecond";
    const auto element = textElement(text, {0, 6});
    layer.setFailing(element, true);
    EXPECT_FALSE(capture(element, text));
    EXPECT_EQ(budget.calls, 299);
}

TEST(LineGeometryBudgetTests, AWalksBudgetTakesTheCallLimitAndTheShorterTime) {
    TreeWalkerConfig config;  // 300 calls, 0.4 s, a walk of 0.25 s
    EXPECT_EQ(LineGeometryBudget::forWalk(config, 10), (LineGeometryBudget{.calls = 300, .deadline = 10.25}));
    config.walkTimeoutOverride = 2.0;
    config.lineBoundsMaxCallsPerFrame = -5;
    EXPECT_EQ(LineGeometryBudget::forWalk(config, 10), (LineGeometryBudget{.calls = 0, .deadline = 10.4}));
}

TEST(LineGeometryScalarRangeTests, CountsScalarsAndRefusesRangesThatSplitAPairOrLeaveTheText) {
    // "a", U+1F600 (two units), "b": four UTF-16 units, three scalars.
    const std::u16string text = u"a\U0001F600b";
    using Result = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    const std::pair<AccessibilityRange, Result> cases[] = {
        {{0, 1}, std::pair{0u, 1u}},
        {{1, 2}, std::pair{1u, 1u}},
        {{3, 1}, std::pair{2u, 1u}},
        {{0, 4}, std::pair{0u, 3u}},
        {{1, 3}, std::pair{1u, 2u}},
        {{-1, 1}, std::nullopt},  // a negative start
        {{0, 0}, std::nullopt},   // a length below 1
        {{1, -1}, std::nullopt},
        {{3, 2}, std::nullopt},   // past the end
        {{4, 1}, std::nullopt},
        {{5, 1}, std::nullopt},
        {{2, 1}, std::nullopt},   // starts inside the pair
        {{0, 2}, std::nullopt},   // ends inside the pair
        {{0, INT64_MAX}, std::nullopt},
        {{INT64_MAX, 1}, std::nullopt},
    };
    for (const auto& [range, expected] : cases)
        EXPECT_EQ(LineGeometry::scalarRange(std::u16string_view(text), range), expected)
            << range.location << "+" << range.length;

    // The UTF-8 form reads the same.
    EXPECT_EQ(LineGeometry::scalarRange(std::string_view("a\xF0\x9F\x98\x80" "b"), AccessibilityRange{3, 1}),
              Result(std::pair{2u, 1u}));

    // A lone surrogate counts as one scalar, also at the start.
    const std::u16string lone = u"\xDC00x\xD800";
    EXPECT_EQ(LineGeometry::scalarRange(std::u16string_view(lone), AccessibilityRange{0, 3}), Result(std::pair{0u, 3u}));
    EXPECT_EQ(LineGeometry::scalarRange(std::u16string_view(lone), AccessibilityRange{2, 1}), Result(std::pair{2u, 1u}));
}

}  // namespace
}  // namespace ruvuzavoreduvoz
