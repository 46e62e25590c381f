#include "ruvuzavoreduvoz/Walk/NodeReader.hpp"

#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Text.hpp"

#include "Support/ForwardingAccessibility.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

using Platform::AccessibilityElement;
using Platform::AccessibilityPoint;
using Platform::AccessibilitySize;
using Attributes = Platform::ScriptedAccessibility::Attributes;

// Answers batch reads with at most `limit` values, as an application that knows fewer attributes.
class ShortAnswers final : public ::Testing::ForwardingAccessibility {
public:
    ShortAnswers(Platform::Accessibility& inner, std::size_t limit) : ForwardingAccessibility(inner), limit_(limit) {}
    std::optional<std::vector<Platform::AccessibilityReading>> values(
        const AccessibilityElement& element, std::span<const std::string_view> attributes) override {
        auto readings = inner_.values(element, attributes);
        if (readings && readings->size() > limit_) readings->resize(limit_);
        return readings;
    }

private:
    std::size_t limit_;
};

// A window of 1000 x 800 points at the origin. The walk's redaction replaces the word "secret".
class NodeReaderTests : public ::testing::Test {
protected:
    NodeReaderTests()
        : application(layer.addApplication(501, "Browser")),
          window(layer.addElement(application, {{"AXRole", std::string("AXWindow")}}, "window")),
          state{.filter = Privacy::Filter(recent, [](std::string_view text) {
                    std::string result(text);
                    for (std::size_t at; (at = result.find("secret")) != std::string::npos;)
                        result.replace(at, 6, "[REDACTED]");
                    return result;
                })} {
        state.window = Rect{0, 0, 1000, 800};
        state.reference = state.window;
        state.lineBudget = LineGeometryBudget{.calls = 300, .deadline = 1e9};
    }

    AccessibilityElement add(Attributes attributes, std::string id = {}) {
        return layer.addElement(window, std::move(attributes), std::move(id));
    }
    AccessibilityElement add(const AccessibilityElement& parent, Attributes attributes, std::string id = {}) {
        return layer.addElement(parent, std::move(attributes), std::move(id));
    }

    std::optional<TreeNodeRead<AccessibilityElement>> read(const AccessibilityElement& element, bool texts = true,
                                                           std::int64_t depth = 1) {
        return reader.read(element, depth, 0.05, texts);
    }
    AccessibilityTreeNode node(const AccessibilityElement& element, bool texts = true, std::int64_t depth = 1) {
        auto result = read(element, texts, depth);
        EXPECT_TRUE(result);
        return result ? result->node : AccessibilityTreeNode{};
    }

    std::size_t parameterizedCalls() const {
        const auto calls = layer.calls();
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.operation == "parameterizedValue";
        }));
    }

    Platform::ScriptedAccessibility layer;
    Platform::VirtualClock clock;
    Privacy::SharedRecent recent;
    AccessibilityElement application;
    AccessibilityElement window;
    WalkState state;
    NodeReader reader{layer, clock, state};
};

TEST_F(NodeReaderTests, FetchesTheTwentyThreeAttributesInOneBatchPerElement) {
    const std::vector<std::string_view> expected{
        "AXRole",        "AXSubrole",         "AXProtectedContent", "AXTitle",          "AXDescription",
        "AXValue",       "AXValueDescription", "AXMinValue",        "AXMaxValue",       "AXPosition",
        "AXSize",        "AXFocused",         "AXSelected",         "AXIdentifier",     "AXDOMIdentifier",
        "AXDOMClassList", "AXURL",            "AXHelp",             "AXPlaceholderValue", "AXRoleDescription",
        "AXEnabled",     "AXExpanded",        "AXChildren"};
    ASSERT_EQ(std::vector<std::string_view>(WalkAttributes::names().begin(), WalkAttributes::names().end()), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(WalkAttributes::index().at(expected[i]), i);

    const auto element = add({{"AXRole", std::string("AXButton")}, {"AXTitle", std::string("OK")}}, "ok");
    layer.clearCalls();
    ASSERT_TRUE(reader.read(element, 1, 0.123, true));
    std::string joined;
    for (const auto name : expected) joined += (joined.empty() ? "" : ",") + std::string(name);
    const std::vector<Platform::ScriptedAccessibility::Call> calls{{"setMessagingTimeout", "ok", ""},
                                                                   {"values", "ok", joined}};
    EXPECT_EQ(layer.calls(), calls);
    EXPECT_EQ(element.messagingTimeout(), static_cast<double>(0.123f));
}

TEST_F(NodeReaderTests, AShorterAnswerLeavesTheLaterFieldsAbsent) {
    const auto element = add({{"AXRole", std::string("AXTextField")},
                              {"AXTitle", std::string("Name")},
                              {"AXValue", std::string("Ada")},
                              {"AXURL", Platform::AccessibilityUrl{"https://example.com/"}},
                              {"AXHelp", std::string("Your name")},
                              {"AXEnabled", true}});
    add(element, {{"AXRole", std::string("AXStaticText")}});
    ShortAnswers shortLayer(layer, 6);  // role through value
    NodeReader shortReader(shortLayer, clock, state);
    const auto result = shortReader.read(element, 1, 0.05, true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->node.title, "Name");
    EXPECT_EQ(result->node.value, "Ada");
    EXPECT_EQ(result->node.text, "Ada");
    EXPECT_FALSE(result->node.url);
    EXPECT_FALSE(result->node.helpText);
    EXPECT_FALSE(result->node.isEnabled);
    EXPECT_TRUE(result->children.empty());

    ShortAnswers empty(layer, 0);
    EXPECT_FALSE(NodeReader(empty, clock, state).read(element, 1, 0.05, true));
}

TEST_F(NodeReaderTests, OnlyAFailedReadAMissingRoleOrAPasswordFieldDropsTheElement) {
    const auto gone = add({{"AXRole", std::string("AXButton")}});
    layer.setFailing(gone, true);
    EXPECT_FALSE(read(gone));
    EXPECT_FALSE(read(add({{"AXTitle", std::string("no role")}})));
    EXPECT_FALSE(read(add({{"AXRole", true}})));

    struct Case {
        const char* name;
        Attributes attributes;
        bool skip;
        bool kept;
    };
    const std::vector<Case> cases{
        {"secure field, skipped", {{"AXRole", std::string("AXTextField")}, {"AXSubrole", std::string("AXSecureTextField")}}, true, false},
        {"protected content, skipped", {{"AXRole", std::string("AXGroup")}, {"AXProtectedContent", true}}, true, false},
        {"protected content false", {{"AXRole", std::string("AXGroup")}, {"AXProtectedContent", false}}, true, true},
        {"protected content as a number", {{"AXRole", std::string("AXGroup")}, {"AXProtectedContent", std::int64_t{1}}}, true, true},
        {"secure field, read", {{"AXRole", std::string("AXTextField")}, {"AXSubrole", std::string("AXSecureTextField")}, {"AXValue", std::string("hunter2")}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.skipPasswordFields = c.skip;
        const auto result = read(add(c.attributes));
        ASSERT_EQ(result.has_value(), c.kept);
        if (result) {
            EXPECT_FALSE(result->node.isPassword);
        }
    }
}

TEST_F(NodeReaderTests, ASkippedPasswordFieldLeavesItsSubtreeOutOfTheWalk) {
    const auto form = add({{"AXRole", std::string("AXGroup")}}, "form");
    const auto secure = add(form, {{"AXRole", std::string("AXTextField")}, {"AXSubrole", std::string("AXSecureTextField")}});
    add(secure, {{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("inside")}});
    add(form, {{"AXRole", std::string("AXStaticText")}, {"AXValue", std::string("after")}});
    TreeWalkerConfig config;
    config.timeout = 1e9;
    const auto result = TreeWalker::walk(window, config, MacTraversal{}, reader.steps([] { return 0.0; }));
    std::vector<std::string> texts;
    for (const auto& n : result.nodes) texts.push_back(n.role + ":" + n.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"AXWindow:", "AXGroup:", "AXStaticText:after"}));
}

TEST_F(NodeReaderTests, TheBudgetKeepsWholeClustersWithinTheCharactersAndBytesLeft) {
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 18 bytes
    struct Case {
        const char* name;
        std::int64_t maxBytes, maxLength, usedBytes, usedLength;
        std::string text;
        std::string kept;
    };
    const std::vector<Case> cases{
        {"three bytes short keeps nothing", 100, 100, 97, 0, "abc", ""},
        {"bytes left over four", 100, 100, 92, 0, "abcdef", "ab"},
        {"characters left", 1000, 5, 0, 2, "abcdef", "abc"},
        {"past the byte maximum", 100, 100, 120, 0, "abc", ""},
        {"past the length maximum", 100, 100, 0, 101, "abc", ""},
        {"a cluster is never split", 1000, 2, 0, 0, "e\xCC\x81" "e\xCC\x81x", "e\xCC\x81" "e\xCC\x81"},
        {"a long cluster within the bytes", 1000, 1000, 1000 - 40, 0, family + "a", family + "a"},
        {"a long cluster past the bytes", 1000, 1000, 1000 - 18, 0, "a" + family, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.config.maxTextBytes = c.maxBytes;
        state.config.maxTextLength = c.maxLength;
        state.textBytes = c.usedBytes;
        state.textLength = c.usedLength;
        EXPECT_EQ(state.retain(c.text), c.kept);
        EXPECT_EQ(state.textBytes, c.usedBytes + static_cast<std::int64_t>(c.kept.size()));
        EXPECT_EQ(state.textLength, c.usedLength + static_cast<std::int64_t>(Platform::Text::scalarCount(c.kept)));
    }
}

TEST_F(NodeReaderTests, TheBudgetTakesAtMostTenThousandCharactersAndCountsBeforeRedaction) {
    state.config.maxTextBytes = 1'000'000;
    state.config.maxTextLength = 1'000'000;
    EXPECT_EQ(state.retain(std::string(20000, 'a')), std::string(10000, 'a'));
    EXPECT_EQ(state.textBytes, 10000);

    state.textBytes = state.textLength = 0;
    EXPECT_EQ(state.retain("a secret"), "a [REDACTED]");
    EXPECT_EQ(state.textBytes, 8);
    EXPECT_EQ(state.textLength, 8);

    state.applyPIIRemoval = false;
    EXPECT_EQ(state.retain("my secret"), "my secret");
}

TEST_F(NodeReaderTests, CombiningMarksNeverPushTheBytesPastTheMaximum) {
    std::string letter = "a";
    for (int i = 0; i < 100000; ++i) letter += "\xCC\x81";
    const auto element = add({{"AXRole", std::string("AXStaticText")}, {"AXValue", letter}, {"AXTitle", "x" + letter}});
    const auto result = node(element);
    EXPECT_LE(state.textBytes, state.config.maxTextBytes);
    EXPECT_EQ(result.title, "x");
    EXPECT_EQ(result.value, "");
    EXPECT_EQ(result.text, "x");
}

TEST_F(NodeReaderTests, TextsAreBudgetedInReadingOrder) {
    const auto element = add({{"AXRole", std::string("AXCell")},
                              {"AXTitle", std::string("T")},
                              {"AXDescription", std::string("D")},
                              {"AXValue", std::string("V")},
                              {"AXHelp", std::string("H")},
                              {"AXPlaceholderValue", std::string("P")},
                              {"AXRoleDescription", std::string("R")},
                              {"AXValueDescription", std::string("E")}});
    for (std::int64_t allowed = 0; allowed <= 7; ++allowed) {
        SCOPED_TRACE(allowed);
        state.textBytes = state.textLength = 0;
        state.config.maxTextLength = allowed;
        const auto n = node(element);
        std::string kept;
        for (const auto* text : {&n.title, &n.description, &n.value, &n.helpText, &n.placeholder, &n.roleDescription,
                                 &n.valueDescription}) {
            ASSERT_TRUE(*text);
            kept += **text;
        }
        EXPECT_EQ(kept, std::string("TDVHPRE").substr(0, static_cast<std::size_t>(allowed)));
    }
}

TEST_F(NodeReaderTests, TextIsTheFirstNonEmptyOfValueTitleAndDescription) {
    struct Case {
        Attributes attributes;
        std::string text;
    };
    const std::vector<Case> cases{
        {{{"AXRole", std::string("AXButton")}, {"AXValue", std::string("v")}, {"AXTitle", std::string("t")}}, "v"},
        {{{"AXRole", std::string("AXButton")}, {"AXValue", std::string("")}, {"AXTitle", std::string("t")}}, "t"},
        {{{"AXRole", std::string("AXButton")}, {"AXTitle", std::string("")}, {"AXDescription", std::string("d")}}, "d"},
        {{{"AXRole", std::string("AXButton")}, {"AXValue", std::int64_t{3}}}, ""},
        {{{"AXRole", std::string("AXButton")}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(node(add(c.attributes)).text, c.text);
}

TEST_F(NodeReaderTests, WithoutTextsTheOtherFieldsAreStillRead) {
    std::vector<std::string> classes;
    for (int i = 0; i < 40; ++i) classes.push_back("c" + std::to_string(i));
    const auto element = add({{"AXRole", std::string("AXSlider")},
                              {"AXSubrole", std::string("AXRangeSlider")},
                              {"AXTitle", std::string("Volume")},
                              {"AXValue", 0.5},
                              {"AXMinValue", std::int64_t{0}},
                              {"AXMaxValue", std::int64_t{1}},
                              {"AXHelp", std::string("Drag")},
                              {"AXValueDescription", std::string("half")},
                              {"AXIdentifier", std::string("volume")},
                              {"AXDOMIdentifier", std::string("vol")},
                              {"AXDOMClassList", classes},
                              {"AXURL", Platform::AccessibilityUrl{"https://u:pw@example.com/a"}},
                              {"AXSelected", false},
                              {"AXEnabled", true},
                              {"AXExpanded", false}});
    const auto n = node(element, false);
    EXPECT_EQ(n.text, "");
    EXPECT_FALSE(n.title || n.description || n.value || n.helpText || n.placeholder || n.roleDescription ||
                 n.valueDescription);
    EXPECT_EQ(state.textBytes, 0);
    EXPECT_EQ(n.url, "https://u@example.com/a");
    EXPECT_EQ(n.identifier, "volume");
    EXPECT_EQ(n.domIdentifier, "vol");
    ASSERT_EQ(n.domClasses.size(), 32u);
    EXPECT_EQ(n.domClasses.back(), "c31");
    EXPECT_EQ(n.subrole, "AXRangeSlider");
    EXPECT_EQ(n.className, "AXRangeSlider");
    EXPECT_EQ(n.numericValue, 0.5);
    EXPECT_EQ(n.minValue, 0.0);
    EXPECT_EQ(n.maxValue, 1.0);
    EXPECT_EQ(n.isSelected, false);
    EXPECT_EQ(n.isEnabled, true);
    EXPECT_EQ(n.isExpanded, false);
    EXPECT_FALSE(n.isEditable);
    EXPECT_FALSE(n.isPassword);
    EXPECT_FALSE(n.isKeyboardFocusable);

    const auto withTexts = node(element, true);
    EXPECT_EQ(withTexts.title, "Volume");
    EXPECT_EQ(withTexts.helpText, "Drag");
    EXPECT_EQ(withTexts.valueDescription, "half");
}

TEST_F(NodeReaderTests, OnScreenComesFromTheWindowRectangle) {
    const auto inside = add({{"AXRole", std::string("AXButton")}, {"AXPosition", AccessibilityPoint{100, 80}},
                             {"AXSize", AccessibilitySize{200, 40}}});
    const auto outside = add({{"AXRole", std::string("AXButton")}, {"AXPosition", AccessibilityPoint{1200, 80}},
                              {"AXSize", AccessibilitySize{200, 40}}});
    const auto unplaced = add({{"AXRole", std::string("AXButton")}, {"AXSize", AccessibilitySize{200, 40}}});

    const auto in = node(inside);
    EXPECT_EQ(in.onScreen, true);
    EXPECT_FALSE(in.offscreenGeometry);
    ASSERT_TRUE(in.bounds);
    EXPECT_FLOAT_EQ(in.bounds->left, 0.1f);
    EXPECT_FLOAT_EQ(in.bounds->top, 0.1f);

    const auto out = node(outside);
    EXPECT_EQ(out.onScreen, false);
    EXPECT_TRUE(out.offscreenGeometry);

    const auto none = node(unplaced);
    EXPECT_FALSE(none.onScreen);
    EXPECT_FALSE(none.bounds);
    EXPECT_FALSE(none.offscreenGeometry);

    state.window = Rect{0, 0, 0, 800};
    EXPECT_FALSE(node(inside).onScreen);
}

TEST_F(NodeReaderTests, IllFormedTextIsRepairedBeforeItIsCounted) {
    const auto element = add({{"AXRole", std::string("AXStaticText")},
                              {"AXValue", std::string("ok\xFF")},
                              {"AXDOMClassList", std::vector<std::string>{"a\xC3"}}});
    const auto n = node(element);
    EXPECT_EQ(n.value, "ok\xEF\xBF\xBD");
    EXPECT_EQ(state.textBytes, 5);
    EXPECT_EQ(n.domClasses, (std::vector<std::string>{"a\xEF\xBF\xBD"}));
}

TEST_F(NodeReaderTests, DepthIsOneByte) {
    const auto element = add({{"AXRole", std::string("AXGroup")}});
    EXPECT_EQ(node(element, true, 300).depth, 255);
    EXPECT_EQ(node(element, true, 255).depth, 255);
    EXPECT_EQ(node(element, true, -3).depth, 0);
}

TEST_F(NodeReaderTests, LinesAreAskedForMultiLineAreasAndTextsWithLineBreaks) {
    struct Case {
        const char* name;
        std::string role;
        std::string value;
        bool enabled;
        bool asked;
    };
    const std::vector<Case> cases{
        {"text area with one line", "AXTextArea", "one line", true, true},
        {"static text with a line break", "AXStaticText", "\n", true, true},
        {"static text on one line", "AXStaticText", "one line", true, false},
        {"line bounds switched off", "AXTextArea", "a\nb", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.config.enableLineBounds = c.enabled;
        const auto element = add({{"AXRole", c.role}, {"AXValue", c.value}});
        layer.setLines(element, {{0, {0, 0, 100, 20}}});
        layer.clearCalls();
        const auto n = node(element);
        EXPECT_EQ(parameterizedCalls() > 0, c.asked);
        EXPECT_FALSE(n.lines);  // one line gives no geometry
        EXPECT_EQ(n.isMultiline, c.role == "AXTextArea");
        EXPECT_EQ(n.isEditable, c.role == "AXTextArea");
    }
}

TEST_F(NodeReaderTests, TwoLinesAreMeasuredRelativeToTheReference) {
    const auto element = add({{"AXRole", std::string("AXTextArea")}, {"AXValue", std::string("first\nsecond")}});
    layer.setLines(element, {{0, {0, 0, 500, 20}}, {6, {0, 20, 500, 20}}});
    const auto n = node(element);
    ASSERT_TRUE(n.lines);
    ASSERT_EQ(n.lines->size(), 2u);
    EXPECT_EQ((*n.lines)[1].charStart, 6u);
    EXPECT_FLOAT_EQ((*n.lines)[1].bounds.top, 0.025f);
}

TEST_F(NodeReaderTests, TheNotesSplitViewReadsTheNoteBodyFirst) {
    const auto split = add({{"AXRole", std::string("AXSplitGroup")}}, "split");
    add(split, {{"AXRole", std::string("AXScrollArea")}, {"AXIdentifier", std::string("Folders")}}, "folders");
    add(split, {{"AXRole", std::string("AXScrollArea")}, {"AXIdentifier", std::string("Note Body Scroll View")}},
        "body");
    const auto group = add({{"AXRole", std::string("AXGroup")}}, "group");
    add(group, {{"AXRole", std::string("AXScrollArea")}}, "g1");
    add(group, {{"AXRole", std::string("AXScrollArea")}, {"AXIdentifier", std::string("Note Body Scroll View")}}, "g2");

    const auto order = [&](const AccessibilityElement& element) {
        std::vector<std::string> ids;
        const auto result = read(element);
        for (const auto& child : result->children) ids.push_back(child.path());
        return ids;
    };
    const auto path = [&](std::string_view id) { return layer.element(id)->path(); };
    EXPECT_EQ(order(split), (std::vector<std::string>{path("folders"), path("body")}));
    state.bundleIdentifier = "com.apple.Notes";
    EXPECT_EQ(order(split), (std::vector<std::string>{path("body"), path("folders")}));
    EXPECT_EQ(order(group), (std::vector<std::string>{path("g1"), path("g2")}));
}

TEST_F(NodeReaderTests, AnAddressFieldWithAWebAddressSetsTheBrowserAddress) {
    struct Case {
        const char* name;
        Attributes attributes;
        std::optional<std::string> address;
    };
    const auto field = [](Attributes more) {
        Attributes attributes{{"AXRole", std::string("AXTextField")}};
        attributes.insert(more.begin(), more.end());
        return attributes;
    };
    const std::vector<Case> cases{
        {"description in capitals", field({{"AXDescription", std::string("ADDRESS and search bar")},
                                           {"AXValue", std::string("https://example.com/a")}}),
         "https://example.com/a"},
        {"a bare host", field({{"AXDescription", std::string("Address")}, {"AXValue", std::string("example.com")}}),
         std::nullopt},
        {"a file address", field({{"AXDescription", std::string("Location")}, {"AXValue", std::string("file:///tmp/a")}}),
         std::nullopt},
        {"title when no description", field({{"AXTitle", std::string("URL")}, {"AXValue", std::string("http://a.example/")}}),
         "http://a.example/"},
        {"an empty description gives way to the title",
         field({{"AXDescription", std::string("")}, {"AXTitle", std::string("Address")},
                {"AXValue", std::string("https://f.example/")}}),
         "https://f.example/"},
        {"identifier in another script",
         field({{"AXIdentifier", std::string("網址")}, {"AXValue", std::string("https://b.example/")}}),
         "https://b.example/"},
        {"an unlabelled field", field({{"AXDescription", std::string("Search")}, {"AXValue", std::string("https://c.example/")}}),
         std::nullopt},
        {"a combo box is no address field",
         {{"AXRole", std::string("AXComboBox")}, {"AXDescription", std::string("Address")},
          {"AXValue", std::string("https://d.example/")}},
         std::nullopt},
        {"the password is left out",
         field({{"AXDescription", std::string("Address")}, {"AXValue", std::string("https://me:pw@e.example/x")}}),
         "https://me@e.example/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.browserURL.reset();
        node(add(c.attributes));
        EXPECT_EQ(state.browserURL, c.address);
    }
}

TEST_F(NodeReaderTests, AWebAreaSetsTheAddressOnlyFirstAndAFieldStillReplacesIt) {
    const auto page = [&](std::string url) {
        return add({{"AXRole", std::string("AXWebArea")}, {"AXURL", Platform::AccessibilityUrl{std::move(url)}}});
    };
    node(page("about:blank"));
    EXPECT_FALSE(state.browserURL);
    node(page("https://first.example/"));
    EXPECT_EQ(state.browserURL, "https://first.example/");
    node(page("https://second.example/"));
    EXPECT_EQ(state.browserURL, "https://first.example/");
    node(add({{"AXRole", std::string("AXTextField")}, {"AXDescription", std::string("Address")},
              {"AXValue", std::string("https://typed.example/")}}));
    EXPECT_EQ(state.browserURL, "https://typed.example/");

    // Without texts the field's value is not read, so it cannot set the address.
    state.browserURL.reset();
    node(add({{"AXRole", std::string("AXTextField")}, {"AXDescription", std::string("Address")},
              {"AXValue", std::string("https://typed.example/")}}),
         false);
    EXPECT_FALSE(state.browserURL);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
