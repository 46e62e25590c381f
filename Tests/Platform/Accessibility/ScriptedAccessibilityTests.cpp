#include "Platform/Accessibility/ScriptedAccessibility.hpp"

#include "Platform/Foundation/CodingError.hpp"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace Platform {
namespace {

namespace Attr = AccessibilityAttribute;

constexpr const char* fixture = R"({
  "trusted": true,
  "applications": [{
    "pid": 501, "name": "Editor", "focusedWindow": "main",
    "windows": [{
      "id": "main",
      "attributes": {"AXTitle": "Notes", "AXPosition": {"x": 10, "y": 20}, "AXSize": {"width": 800, "height": 600}},
      "writable": ["AXManualAccessibility"],
      "children": [
        {"id": "text", "attributes": {"AXRole": "AXTextArea", "AXValue": "one\ntwo 😀\nthree", "AXFocused": true,
                                       "AXDOMClassList": ["editor", "main"], "AXMinValue": 0, "AXMaxValue": 2.5},
         "lines": [{"start": 0, "bounds": {"x": 10, "y": 30, "width": 100, "height": 10}},
                   {"start": 4, "bounds": {"x": 10, "y": 40, "width": 120, "height": 10}},
                   {"start": 11, "bounds": {"x": 10, "y": 50, "width": 80, "height": 10}}]},
        {"id": "page", "attributes": {"AXRole": "AXWebArea", "AXURL": {"url": "https://example.com/"}},
         "failing": true, "children": [{"id": "inside", "attributes": {"AXRole": "AXStaticText"}}]}
      ]
    }, {"id": "other", "attributes": {"AXTitle": "Second"}}]
  }]
})";

TEST(ScriptedAccessibilityTests, AnswersAFixturesTreeInTheRecordersVocabulary) {
    auto scripted = ScriptedAccessibility::fromJsonText(fixture);
    EXPECT_TRUE(scripted->isTrusted());
    EXPECT_FALSE(scripted->application(502));
    const auto application = scripted->application(501);
    ASSERT_TRUE(application);
    EXPECT_EQ(scripted->value(*application, Attr::role), AccessibilityReading(std::string("AXApplication")));
    EXPECT_EQ(scripted->value(*application, Attr::title), AccessibilityReading(std::string("Editor")));

    const auto main = scripted->element("main");
    const auto text = scripted->element("text");
    const auto other = scripted->element("other");
    ASSERT_TRUE(main && text && other);
    EXPECT_EQ(scripted->value(*application, Attr::focusedWindow), AccessibilityReading(*main));
    EXPECT_EQ(scripted->value(*application, Attr::windows),
              AccessibilityReading(std::vector<AccessibilityElement>{*main, *other}));
    EXPECT_EQ(scripted->value(*main, Attr::role), AccessibilityReading(std::string("AXWindow")));
    EXPECT_EQ(scripted->value(*text, Attr::parent), AccessibilityReading(*main));

    const std::array<std::string_view, 6> names{Attr::role, Attr::focused, Attr::domClassList, Attr::minValue,
                                                Attr::maxValue, Attr::help};
    const auto readings = scripted->values(*text, names);
    ASSERT_TRUE(readings);
    EXPECT_EQ((*readings)[0], AccessibilityReading(std::string("AXTextArea")));
    EXPECT_EQ((*readings)[1], AccessibilityReading(true));
    EXPECT_EQ((*readings)[2], AccessibilityReading(std::vector<std::string>{"editor", "main"}));
    EXPECT_EQ((*readings)[3], AccessibilityReading(std::int64_t{0}));
    EXPECT_EQ((*readings)[4], AccessibilityReading(2.5));
    EXPECT_FALSE((*readings)[5]);

    // A failing element reads as gone; what lies below it is still there.
    const auto page = scripted->element("page");
    ASSERT_TRUE(page);
    EXPECT_FALSE(scripted->values(*page, names));
    EXPECT_FALSE(scripted->value(*page, Attr::url));
    scripted->setFailing(*page, false);
    EXPECT_EQ(scripted->value(*page, Attr::url), AccessibilityReading(AccessibilityUrl{"https://example.com/"}));

    // Only attributes declared writable take writes.
    EXPECT_TRUE(scripted->setValue(*main, Attr::manualAccessibility, true));
    EXPECT_EQ(scripted->value(*main, Attr::manualAccessibility), AccessibilityReading(true));
    EXPECT_FALSE(scripted->setValue(*main, Attr::enhancedUserInterface, true));

    scripted->remove(*main);
    EXPECT_FALSE(scripted->value(*text, Attr::role));
    EXPECT_FALSE(scripted->value(*application, Attr::focusedWindow));
}

TEST(ScriptedAccessibilityTests, LinesCountUtf16UnitsWithinTheText) {
    auto scripted = ScriptedAccessibility::fromJsonText(fixture);
    const auto text = scripted->element("text");
    ASSERT_TRUE(text);
    // "one\ntwo 😀\nthree": the emoji takes two units, so "three" starts at unit 11 of 16.
    struct Case {
        std::int64_t index;
        std::optional<std::int64_t> line;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{10, 1}, Case{11, 2}, Case{15, 2},
                          Case{16, std::nullopt}, Case{-1, std::nullopt}}) {
        SCOPED_TRACE(c.index);
        const auto line = scripted->parameterizedValue(*text, Attr::lineForIndex, c.index);
        if (c.line) EXPECT_EQ(line, AccessibilityReading(*c.line));
        else EXPECT_FALSE(line);
    }
    EXPECT_EQ(scripted->parameterizedValue(*text, Attr::boundsForRange, AccessibilityRange{4, 7}),
              AccessibilityReading(AccessibilityRect{10, 40, 120, 10}));
    EXPECT_EQ(scripted->parameterizedValue(*text, Attr::boundsForRange, AccessibilityRange{2, 10}),
              AccessibilityReading(AccessibilityRect{10, 30, 120, 30}));
    EXPECT_FALSE(scripted->parameterizedValue(*text, Attr::boundsForRange, AccessibilityRange{12, 10}));
}

TEST(ScriptedAccessibilityTests, HoldsReadsAtTheGateAndLogsEveryCall) {
    ScriptedAccessibility scripted;
    const auto application = scripted.addApplication(7, "Player");
    const auto window = scripted.addElement(application, {{"AXTitle", std::string("Song")}}, "window");
    scripted.setMessagingTimeout(window, 0.05);
    EXPECT_DOUBLE_EQ(window.messagingTimeout(), 0.05);

    scripted.holdReads();
    AccessibilityReading title;
    std::thread reader([&] { title = scripted.value(window, Attr::title); });
    scripted.waitForHeldReads(1);
    EXPECT_FALSE(title);  // still at the gate
    scripted.releaseReads();
    reader.join();
    EXPECT_EQ(title, AccessibilityReading(std::string("Song")));

    const std::array<std::string_view, 2> names{Attr::role, Attr::title};
    scripted.values(window, names);
    const std::vector<ScriptedAccessibility::Call> expected{
        {"setMessagingTimeout", "window", ""}, {"value", "window", "AXTitle"}, {"values", "window", "AXRole,AXTitle"}};
    EXPECT_EQ(scripted.calls(), expected);
    scripted.clearCalls();
    EXPECT_TRUE(scripted.calls().empty());
}

// The focused window and its attributes in one request answer as the two reads do, with the same
// calls, also when the application or its window cannot be read or there is no window.
TEST(ScriptedAccessibilityTests, ReadsTheFocusedWindowsAttributesAsTheTwoReadsDo) {
    enum class Fault { none, application, window, noWindow };
    const std::array<std::string_view, 2> names{Attr::title, Attr::identifier};
    for (const Fault fault : {Fault::none, Fault::application, Fault::window, Fault::noWindow}) {
        SCOPED_TRACE(static_cast<int>(fault));
        auto scripted = ScriptedAccessibility::fromJsonText(fixture);
        const auto application = scripted->application(501);
        const auto main = scripted->element("main");
        ASSERT_TRUE(application && main);
        scripted->set(*main, Attr::identifier, std::string("notes-window"));
        if (fault == Fault::application) scripted->setFailing(*application, true);
        if (fault == Fault::window) scripted->setFailing(*main, true);
        if (fault == Fault::noWindow) scripted->setFocusedWindow(*application, std::nullopt);
        scripted->setMessagingTimeout(*application, 0.05);
        scripted->clearCalls();

        const FocusedWindowReading together = scripted->focusedWindowValues(*application, names);
        const auto log = scripted->calls();
        scripted->clearCalls();

        const std::array<std::string_view, 1> focusedName{Attr::focusedWindow};
        const auto focused = scripted->values(*application, focusedName);
        EXPECT_EQ(together.applicationRead, focused.has_value());
        const AccessibilityElement* window =
            focused && !focused->empty() && focused->front() ? std::get_if<AccessibilityElement>(&*focused->front())
                                                             : nullptr;
        EXPECT_EQ(together.window.has_value(), window != nullptr);
        if (window) {
            EXPECT_EQ(*together.window, *window);
            EXPECT_DOUBLE_EQ(together.window->messagingTimeout(), 0.05);
            scripted->setMessagingTimeout(*window, 0.05);
            EXPECT_EQ(together.values, scripted->values(*window, names));
        } else {
            EXPECT_FALSE(together.values);
        }
        EXPECT_EQ(log, scripted->calls());
    }
}

TEST(ScriptedAccessibilityTests, RefusesMalformedFixturesWithThePathOfTheFault) {
    struct Case {
        const char* json;
        const char* path;
    };
    const Case cases[] = {
        {R"({"windows": []})", "applications"},
        {R"({"applications": [{"pid": "x"}]})", "applications[0].pid"},
        {R"({"applications": [{"pid": 1, "windows": [{"attributes": {"AXSize": {"width": 1}}}]}]})",
         "applications[0].windows[0].attributes.AXSize.height"},
        {R"({"applications": [{"pid": 1, "windows": [{"children": [{"attributes": {"AXTitle": null}}]}]}]})",
         "applications[0].windows[0].children[0].attributes.AXTitle"},
        {R"({"applications": [{"pid": 1, "windows": [{"id": "a"}, {"id": "a"}]}]})", "applications[0].windows[1].id"},
        {R"({"applications": [{"pid": 1, "focusedWindow": "none"}]})", "applications[0].focusedWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ScriptedAccessibility::fromJsonText(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.path().text(), c.path);
        }
    }
}

}  // namespace
}  // namespace Platform
