// The node reader on a real desktop: the Qt fixture's window walked through the AT-SPI layer
// (Tests/Support/DesktopSession).

#include "ruvuzavoreduvoz/Walk/NodeReader.hpp"

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Support/DesktopSession.hpp"
#include "ruvuzavoreduvoz/Walk/DesktopWindow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

namespace Attr = Platform::AccessibilityAttribute;
using Platform::AccessibilityElement;

using ::Testing::elementOf;
using ::Testing::frameOf;

TEST(NodeReaderDesktopTests, WalksTheFixtureWithoutThePasswordAndWithTheAddressFieldsAddress) {
    std::unique_ptr<Testing::DesktopSession> session;
    try {
        session = std::make_unique<Testing::DesktopSession>(Testing::DesktopSession::Parameters{.labels = 5});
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

    WalkState state;
    state.window = *frame;
    state.reference = *frame;
    state.config.enableLineBounds = false;
    state.config.timeout = 60;
    state.config.elementTimeout = 2.0;
    const auto clock = Platform::systemClock();
    NodeReader reader(layer, *clock, state);
    const TreeWalkResult result = TreeWalker::walk(*window, state.config, MacTraversal{}, reader.steps([] { return 0.0; }));

    ASSERT_FALSE(result.truncated);
    std::vector<std::string> labels;
    const std::regex gridLabel("L[0-9]+");
    for (const AccessibilityTreeNode& node : result.nodes) {
        EXPECT_NE(node.subrole, "AXSecureTextField");
        EXPECT_EQ(node.text.find("correct horse"), std::string::npos);
        EXPECT_NE(node.title, "Password");
        if (node.role == "AXStaticText" && (node.text == "Fixture label" || std::regex_match(node.text, gridLabel)))
            labels.push_back(node.text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Fixture label", "L0", "L1", "L2", "L3", "L4"}));
    EXPECT_EQ(state.browserURL, "https://example.com/form?step=1");
}

}  // namespace
}  // namespace ruvuzavoreduvoz
