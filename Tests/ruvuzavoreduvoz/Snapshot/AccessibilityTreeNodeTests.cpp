#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/JsonTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "ruvuzavoreduvoz/Snapshot/AccessibilityTreeNode.hpp"

namespace ruvuzavoreduvoz {
namespace {
using testing::keysOf;
using testing::sameFailureOnBothPaths;
using testing::sameOnBothPaths;

AccessibilityTreeNode fullNode() {
    AccessibilityTreeNode node({
        .role = "AXTextArea",
        .text = "first line\nsecond",
        .depth = 255,
        .bounds = NodeBounds{0.1f, 0.2f, 0.3f, 0.4f},
        .onScreen = true,
        .subrole = "AXSub",
        .title = "Title",
        .description = "Description",
        .value = "Value",
        .identifier = "automation",
        .domIdentifier = "dom-id",
        .domClasses = {"a", "b"},
        .isFocused = true,
        .isSelected = false,
        .isEditable = true,
        .isMultiline = true,
    });
    node.numericValue = 0.1 + 0.2;
    node.minValue = -1e300;
    node.maxValue = 5;
    node.valueDescription = "five";
    node.lines = std::vector<LineSpan>{{0, 10, {0, 0, 1, 0.5f}}, {11, 6, {0, 0.5f, 0.25f, 0.5f}}};
    node.url = "https://example.org/";
    node.placeholder = "Type here";
    node.helpText = "Help";
    node.roleDescription = "text area";
    node.className = "Editor";
    node.isEnabled = true;
    node.isExpanded = false;
    node.isPassword = false;
    node.isKeyboardFocusable = true;
    return node;
}

TEST(AccessibilityTreeNodeTests, EveryFieldHasItsKeyAndRoundTrips) {
    const auto node = fullNode();
    const auto json = node.toJson();
    EXPECT_EQ(keysOf(json),
              (std::set<std::string>{"role", "text", "depth", "bounds", "on_screen", "offscreen_geometry", "subrole",
                                     "title", "semantic_description", "value", "automation_id",
                                     "semantic_dom_identifier", "semantic_dom_classes", "is_focused", "is_selected",
                                     "numeric_value", "min_value", "max_value", "value_description", "is_editable",
                                     "is_multiline", "lines", "url", "placeholder", "help_text", "role_description",
                                     "class_name", "is_enabled", "is_expanded", "is_password",
                                     "is_keyboard_focusable"}));
    EXPECT_EQ(keysOf(json["lines"][0]), (std::set<std::string>{"char_start", "char_count", "bounds"}));
    EXPECT_EQ(keysOf(json["bounds"]), (std::set<std::string>{"left", "top", "width", "height"}));

    const auto back = AccessibilityTreeNode::fromJson(Platform::Json::parse(Platform::Json::dump(json)));
    EXPECT_EQ(back, node);
    EXPECT_EQ(back.numericValue, 0.1 + 0.2);
    EXPECT_EQ(back.bounds->left, 0.1f);
    EXPECT_TRUE(sameOnBothPaths(node));
    EXPECT_TRUE(sameOnBothPaths(AccessibilityTreeNode({.role = "AXButton", .text = "OK", .depth = 3})));
}

TEST(AccessibilityTreeNodeTests, ConstructorWritesOnlyRequiredAndGivenKeys) {
    AccessibilityTreeNode node({.role = "AXButton", .text = "OK", .depth = 3, .title = "OK"});
    EXPECT_FALSE(node.offscreenGeometry);
    EXPECT_EQ(keysOf(node.toJson()), (std::set<std::string>{"role", "text", "depth", "offscreen_geometry",
                                                            "semantic_dom_classes", "is_editable", "is_multiline",
                                                            "title"}));
    EXPECT_TRUE(node.toJson()["semantic_dom_classes"].is_array());
}

TEST(AccessibilityTreeNodeTests, RequiredKeysAndWidthsAreEnforced) {
    const auto base = AccessibilityTreeNode({.role = "AXButton", .text = "OK", .depth = 3}).toJson();
    for (const char* key : {"role", "text", "depth", "offscreen_geometry", "semantic_dom_classes", "is_editable",
                            "is_multiline"}) {
        auto json = base;
        json.erase(key);
        EXPECT_THROW(AccessibilityTreeNode::fromJson(json), Platform::DecodingError) << key;
        EXPECT_TRUE(sameFailureOnBothPaths<AccessibilityTreeNode>(json)) << key;
    }

    const nlohmann::json unit = {{"left", 0}, {"top", 0}, {"width", 1}, {"height", 1}};
    struct Bad {
        const char* key;
        nlohmann::json value;
    };
    const Bad bad[] = {
        {"depth", 300},
        {"depth", -1},
        {"depth", 1.5},
        {"depth", "3"},
        {"role", 7},
        {"is_editable", 1},
        {"semantic_dom_classes", nlohmann::json::array({1})},
        {"bounds", {{"left", 0}, {"top", 0}, {"width", 1}}},
        {"bounds", {{"left", 0}, {"top", 0}, {"width", 1}, {"height", "1"}}},
        {"bounds", {{"left", 1e39}, {"top", 0}, {"width", 1}, {"height", 1}}},
        {"lines", nlohmann::json::array({{{"char_start", -1}, {"char_count", 1}, {"bounds", unit}}})},
        {"lines", nlohmann::json::array({{{"char_start", 0}, {"char_count", 4294967296LL}, {"bounds", unit}}})},
        {"lines", nlohmann::json::array({{{"char_start", 0.5}, {"char_count", 1}, {"bounds", unit}}})},
        {"lines", nlohmann::json::array({{{"char_start", 0}, {"char_count", 1}}})},
    };
    for (const auto& b : bad) {
        auto json = base;
        json[b.key] = b.value;
        EXPECT_THROW(AccessibilityTreeNode::fromJson(json), Platform::DecodingError) << b.key << " " << b.value;
        EXPECT_TRUE(sameFailureOnBothPaths<AccessibilityTreeNode>(json)) << b.key << " " << b.value;
    }
}

TEST(AccessibilityTreeNodeTests, OptionalKeysReadAsAbsentAndEmptyLinesStayEmpty) {
    auto json = AccessibilityTreeNode({.role = "AXStaticText", .text = "hi", .depth = 1}).toJson();
    json["subrole"] = nullptr;
    json["unknown_key"] = "ignored";
    auto node = AccessibilityTreeNode::fromJson(json);
    EXPECT_FALSE(node.onScreen.has_value());
    EXPECT_FALSE(node.subrole.has_value());
    EXPECT_FALSE(node.lines.has_value());

    json["lines"] = nlohmann::json::array();
    auto withLines = AccessibilityTreeNode::fromJson(json);
    ASSERT_TRUE(withLines.lines.has_value());
    EXPECT_TRUE(withLines.lines->empty());
    EXPECT_NE(withLines, node);
    EXPECT_TRUE(withLines.toJson()["lines"].is_array());
}

TEST(AccessibilityTreeNodeTests, LineSpansOutsideTheTextAreDropped) {
    // "héllo" has five scalars: spans must end at or before offset 5.
    auto node = AccessibilityTreeNode({.role = "AXTextArea", .text = "h\u00E9llo", .depth = 0});
    node.lines = std::vector<LineSpan>{{0, 5, {}}, {4, 2, {}}, {4294967295u, 2, {}}, {5, 0, {}}};
    const auto back = AccessibilityTreeNode::fromJson(node.toJson());
    EXPECT_EQ(back.lines, (std::vector<LineSpan>{{0, 5, {}}, {5, 0, {}}}));
}

TEST(AccessibilityTreeNodeTests, EqualityUsesCanonicalEquivalenceAndNumericFloats) {
    auto precomposed = AccessibilityTreeNode({.role = "AXStaticText", .text = "caf\u00E9", .depth = 0,
                                              .domClasses = {"\u00E9"}});
    auto decomposed = AccessibilityTreeNode({.role = "AXStaticText", .text = "cafe\u0301", .depth = 0,
                                             .domClasses = {"e\u0301"}});
    EXPECT_EQ(precomposed, decomposed);
    decomposed.isEnabled = true;
    EXPECT_NE(precomposed, decomposed);

    auto a = precomposed;
    a.numericValue = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, a);
}

// Sameness to the byte: a copy is identical; a change of any one field, even one equality lets
// pass (another normal form, a float's sign, another NaN), is not.
TEST(AccessibilityTreeNodeTests, IdenticalMeansEveryFieldToTheByte) {
    const AccessibilityTreeNode full = fullNode();
    EXPECT_TRUE(full.identical(AccessibilityTreeNode(full)));
    EXPECT_TRUE(AccessibilityTreeNode().identical(AccessibilityTreeNode()));

    using Change = void (*)(AccessibilityTreeNode&);
    const std::vector<std::pair<const char*, Change>> changes{
        {"text's normal form", [](AccessibilityTreeNode& n) { n.text = "cafe\u0301"; }},
        {"title's normal form", [](AccessibilityTreeNode& n) { n.title = "Title\u0301"; }},
        {"class's normal form", [](AccessibilityTreeNode& n) { n.domClasses[1] = "\u00E9"; }},
        {"bounds' zero sign", [](AccessibilityTreeNode& n) { n.bounds->top = 0.0f; }},
        {"line's zero sign", [](AccessibilityTreeNode& n) { n.lines->at(0).bounds.top = -0.0f; }},
        {"value's zero sign", [](AccessibilityTreeNode& n) { n.maxValue = -0.0; }},
        {"value's NaN", [](AccessibilityTreeNode& n) { n.numericValue = std::numeric_limits<double>::quiet_NaN(); }},
        {"depth", [](AccessibilityTreeNode& n) { n.depth = 3; }},
        {"offscreen flag", [](AccessibilityTreeNode& n) { n.offscreenGeometry = true; }},
        {"absent url", [](AccessibilityTreeNode& n) { n.url.reset(); }},
        {"keyboard focus", [](AccessibilityTreeNode& n) { n.isKeyboardFocusable.reset(); }},
        {"class name", [](AccessibilityTreeNode& n) { n.className = "Other"; }},
    };
    for (const auto& [what, change] : changes) {
        AccessibilityTreeNode base = full;
        if (std::string_view(what) == "text's normal form") base.text = "caf\u00E9";
        if (std::string_view(what) == "title's normal form") base.title = "Titl\u00E9";
        if (std::string_view(what) == "class's normal form") base.domClasses[1] = "e\u0301";
        if (std::string_view(what) == "bounds' zero sign") base.bounds->top = -0.0f;
        if (std::string_view(what) == "line's zero sign") base.lines->at(0).bounds.top = 0.0f;
        if (std::string_view(what) == "value's zero sign") base.maxValue = 0.0;
        if (std::string_view(what) == "value's NaN")
            base.numericValue = -std::numeric_limits<double>::quiet_NaN();
        AccessibilityTreeNode changed = base;
        change(changed);
        EXPECT_FALSE(base.identical(changed)) << what;
        EXPECT_FALSE(changed.identical(base)) << what;
    }
}

TEST(AccessibilityTreeNodeTests, BoundsAreWrittenShortAndReadBackExactly) {
    EXPECT_EQ(Platform::Json::dump(NodeBounds{0.1f, 0.25f, 1.0f / 3.0f, 0}.toJson()),
              R"({"height":0.0,"left":0.1,"top":0.25,"width":0.33333334})");
    // Every float, written and read back, is the same float: a sweep over the bit patterns of all
    // magnitudes, both signs, subnormals and the largest finite value.
    for (std::uint64_t bits = 0; bits < 0x7F800000u; bits += 65521) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
            const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits) | sign);
            const NodeBounds bounds{value, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                                    -0.0f};
            const auto back = NodeBounds::fromJson(Platform::Json::parse(Platform::Json::dump(bounds.toJson())));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(back.left), std::bit_cast<std::uint32_t>(value)) << value;
            ASSERT_EQ(back, bounds);
        }
    }
}

TEST(AccessibilityTreeNodeTests, WritingANonFiniteFloatFails) {
    auto node = AccessibilityTreeNode({.role = "AXSlider", .text = "", .depth = 0});
    node.maxValue = std::numeric_limits<double>::infinity();
    EXPECT_THROW(node.toJson(), Platform::EncodingError);
    node.maxValue.reset();
    node.bounds = NodeBounds{std::numeric_limits<float>::quiet_NaN(), 0, 1, 1};
    EXPECT_THROW(node.toJson(), Platform::EncodingError);
}

TEST(AccessibilityTreeNodeTests, InvalidUtf8IsRepairedOnEntry) {
    auto node = AccessibilityTreeNode({.role = "AXStaticText", .text = std::string("ab\xFF" "c"), .depth = 0,
                                       .title = std::string("\xC3")});
    EXPECT_EQ(node.text, "ab\uFFFDc");
    EXPECT_EQ(node.title, "\uFFFD");
    EXPECT_NO_THROW(Platform::Json::dump(node.toJson()));
}

}  // namespace
}  // namespace ruvuzavoreduvoz
