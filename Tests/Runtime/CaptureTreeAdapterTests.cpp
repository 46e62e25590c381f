#include "Runtime/CaptureTreeAdapter.hpp"

#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Runtime {
namespace {

using ruvuzavoreduvoz::AccessibilityTreeNode;
using semantic::CapturedAccessibilityNode;

AccessibilityTreeNode node(std::string role, std::string text, std::uint8_t depth) {
    AccessibilityTreeNode made;
    made.role = std::move(role);
    made.text = std::move(text);
    made.depth = depth;
    return made;
}

CapturedAccessibilityNode captured(std::string role, std::string text, std::uint8_t depth) {
    CapturedAccessibilityNode made;
    made.role = std::move(role);
    made.text = std::move(text);
    made.depth = depth;
    made.className = "";
    return made;
}

struct AdapterCase {
    const char* name;
    AccessibilityTreeNode input;
    CapturedAccessibilityNode expected;
};

std::vector<AdapterCase> adapterCases() {
    std::vector<AdapterCase> cases;
    {
        AdapterCase c{"class name and two DOM classes", node("AXGroup", "", 1), captured("AXGroup", "", 1)};
        c.input.className = "c";
        c.input.domClasses = {"d1", "d2"};
        c.expected.className = "c d1 d2";
        cases.push_back(c);
    }
    cases.push_back({"neither class name nor DOM classes", node("AXGroup", "", 0), captured("AXGroup", "", 0)});
    {
        AdapterCase c{"DOM classes only", node("AXGroup", "", 2), captured("AXGroup", "", 2)};
        c.input.domClasses = {"d1", "d2"};
        c.expected.className = "d1 d2";
        cases.push_back(c);
    }
    {
        AdapterCase c{"description beats help text", node("AXButton", "Send", 3), captured("AXButton", "Send", 3)};
        c.input.description = "Send the message";
        c.input.helpText = "Press to send";
        c.expected.helpText = "Send the message";
        cases.push_back(c);
    }
    {
        AdapterCase c{"help text without a description", node("AXButton", "Send", 3), captured("AXButton", "Send", 3)};
        c.input.helpText = "Press to send";
        c.expected.helpText = "Press to send";
        cases.push_back(c);
    }
    {
        AdapterCase c{"every carried field", node("AXTextField", "hello", 4), captured("AXTextField", "hello", 4)};
        c.input.bounds = ruvuzavoreduvoz::NodeBounds{.left = 0.25F, .top = 0.5F, .width = 0.125F, .height = 0.0625F};
        c.input.onScreen = false;
        c.input.offscreenGeometry = true;
        c.input.identifier = "composer";
        c.input.domIdentifier = "msg_input";
        c.input.className = "ql-editor";
        c.input.value = "draft";
        c.input.url = "https://example.com/a";
        c.input.placeholder = "Message #general";
        c.input.roleDescription = "text field";
        c.input.subrole = "AXSearchField";
        c.input.isEnabled = true;
        c.input.isFocused = true;
        c.input.isSelected = false;
        c.input.isExpanded = false;
        c.input.isPassword = false;
        c.input.isKeyboardFocusable = true;
        c.expected.bounds = semantic::NodeBounds{.left = 0.25F, .top = 0.5F, .width = 0.125F, .height = 0.0625F};
        c.expected.onScreen = false;
        c.expected.offscreenGeometry = true;
        c.expected.automationID = "composer";
        c.expected.domIdentifier = "msg_input";
        c.expected.className = "ql-editor";
        c.expected.value = "draft";
        c.expected.url = "https://example.com/a";
        c.expected.placeholder = "Message #general";
        c.expected.roleDescription = "text field";
        c.expected.subrole = "AXSearchField";
        c.expected.isEnabled = true;
        c.expected.isFocused = true;
        c.expected.isSelected = false;
        c.expected.isExpanded = false;
        c.expected.isPassword = false;
        c.expected.isKeyboardFocusable = true;
        cases.push_back(c);
    }
    {
        AdapterCase c{"title, numeric values, editable, multiline and lines dropped", node("AXSlider", "Volume", 5),
                      captured("AXSlider", "Volume", 5)};
        c.input.title = "Volume";
        c.input.numericValue = 0.5;
        c.input.minValue = 0;
        c.input.maxValue = 1;
        c.input.valueDescription = "half";
        c.input.isEditable = true;
        c.input.isMultiline = true;
        c.input.lines = std::vector<ruvuzavoreduvoz::LineSpan>{ruvuzavoreduvoz::LineSpan{}};
        cases.push_back(c);
    }
    return cases;
}

TEST(CaptureTreeAdapter, MapsEachSemanticNodeInOrder) {
    const std::vector<AdapterCase> cases = adapterCases();
    std::vector<AccessibilityTreeNode> inputs;
    std::vector<CapturedAccessibilityNode> expected;
    for (const auto& c : cases) {
        inputs.push_back(c.input);
        expected.push_back(c.expected);
    }
    // The snapshot's own nodes are a different, shorter list: only the semantic nodes are read.
    ruvuzavoreduvoz::TreeSnapshot snapshot =
        LocalStore::Testing::snapshotOf({LocalStore::Testing::nodeOf("AXStaticText", "not read")});
    snapshot.semanticNodes = inputs;

    const std::vector<CapturedAccessibilityNode> nodes = CaptureTreeAdapter::nodes(snapshot);
    ASSERT_EQ(nodes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(nodes[i], expected[i]) << cases[i].name;
}

TEST(CaptureTreeAdapter, ViewsAdaptToTheTreeOfTheCopiedNodes) {
    std::vector<AccessibilityTreeNode> inputs;
    for (const auto& c : adapterCases()) inputs.push_back(c.input);
    // Class names split as one text joined by spaces: ASCII and not, empty pieces, and more names
    // than a node keeps.
    struct Classes {
        std::optional<std::string> className;
        std::vector<std::string> domClasses;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("c" + std::to_string(i));
    const std::vector<Classes> classes = {
        {"a  b\tc", {"d", "", " e "}},
        {std::nullopt, {"", "d1", ""}},
        {"", {"d1"}},
        {std::nullopt, {"caf\u00e9\u00a0menu", "x"}},
        {"\u00e9t\u00e9", {}},
        {"wide\u3000gap", {"\u0301mark"}},
        {"c", many},
        {std::nullopt, many},
    };
    for (std::size_t i = 0; i < classes.size(); ++i) {
        AccessibilityTreeNode made = node("AXGroup", "text " + std::to_string(i), 1);
        made.className = classes[i].className;
        made.domClasses = classes[i].domClasses;
        inputs.push_back(std::move(made));
    }
    inputs.front().depth = 0;
    ruvuzavoreduvoz::TreeSnapshot snapshot =
        LocalStore::Testing::snapshotOf({LocalStore::Testing::nodeOf("AXStaticText", "not read")});
    snapshot.semanticNodes = inputs;

    const semantic::TreeBudget budget{.maxNodes = 100, .maxStringBytes = 100000, .maxClasses = 1000};
    const semantic::AdaptedSemanticTree copied =
        semantic::adaptCapturedAccessibilityTree(CaptureTreeAdapter::nodes(snapshot), budget);
    const semantic::AdaptedSemanticTree viewed =
        semantic::adaptCapturedNodeViews(CaptureTreeAdapter::views(snapshot), budget);
    EXPECT_EQ(viewed.tree, copied.tree);
    EXPECT_EQ(viewed.stats, copied.stats);
    EXPECT_EQ(viewed.stats.classOverflowNodes, 2);
}

TEST(CaptureTreeAdapter, TellsTheParsersTheSnapshotsApplicationOnThisDesktop) {
    ruvuzavoreduvoz::TreeSnapshot snapshot =
        LocalStore::Testing::snapshotOf({LocalStore::Testing::nodeOf("AXStaticText", "text")});
    snapshot.appID = "org.example.Browser";
    snapshot.executable = "/usr/bin/browser";
    snapshot.appName = "Browser";
    snapshot.appVersion = "12.1";
    snapshot.browserURL = "https://example.com/";
    EXPECT_EQ(CaptureTreeAdapter::app(snapshot), (semantic::AppIdentity{.platform = semantic::Platform::linux,
                                                                        .appID = "org.example.Browser",
                                                                        .executable = "/usr/bin/browser",
                                                                        .displayName = "Browser",
                                                                        .version = "12.1",
                                                                        .browserURL = "https://example.com/"}));
}

}  // namespace
}  // namespace Runtime
