#include "ruvuzavoreduvoz/Walk/EnhancedAccessibility.hpp"

#include "Platform/Accessibility/ScriptedAccessibility.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

using Platform::AccessibilityElement;
using Platform::ScriptedAccessibility;

class EnhancedAccessibilityTests : public ::testing::Test {
protected:
    EnhancedAccessibilityTests() : clock(std::make_shared<Platform::VirtualClock>()), enhanced(clock) {}

    // An application with a window; both switches may be written.
    AccessibilityElement application(std::int32_t pid) {
        const auto app = layer.addApplication(pid, "Application " + std::to_string(pid));
        layer.addElement(app, {{"AXRole", std::string("AXWindow")}});
        layer.allowWrite(app, "AXManualAccessibility");
        layer.allowWrite(app, "AXEnhancedUserInterface");
        return app;
    }

    // Focuses a new element of `role` (with "AXEditable" when given) in the application's window.
    void focus(const AccessibilityElement& app, std::string role, std::optional<Platform::AccessibilityValue> editable) {
        const auto window = std::get<std::vector<AccessibilityElement>>(*layer.value(app, "AXWindows")).front();
        ScriptedAccessibility::Attributes attributes{{"AXRole", std::move(role)}};
        if (editable) attributes.emplace("AXEditable", *editable);
        const auto element = layer.addElement(window, std::move(attributes));
        layer.set(app, "AXFocusedUIElement", element);
    }

    // The attributes written, in order.
    std::vector<std::string> writes() const {
        std::vector<std::string> names;
        for (const auto& call : layer.calls())
            if (call.operation == "setValue") names.push_back(call.attributes);
        return names;
    }

    ScriptedAccessibility layer;
    std::shared_ptr<Platform::VirtualClock> clock;
    EnhancedAccessibility enhanced;
};

TEST_F(EnhancedAccessibilityTests, TriesEachProcessAtMostOnceAMinute) {
    const auto app = application(501);
    layer.clearCalls();
    EXPECT_TRUE(enhanced.activate(layer, app, 501));
    EXPECT_FALSE(layer.calls().empty());

    layer.clearCalls();
    clock->advance(59.9);
    EXPECT_FALSE(enhanced.activate(layer, app, 501));
    EXPECT_TRUE(layer.calls().empty());  // no accessibility call at all

    // Another process is not held back.
    const auto other = application(502);
    layer.clearCalls();
    EXPECT_TRUE(enhanced.activate(layer, other, 502));

    // 60 s after the first attempt it goes through again (here the switch reads true by now).
    clock->advance(0.1);
    layer.clearCalls();
    EXPECT_FALSE(enhanced.activate(layer, app, 501));
    EXPECT_FALSE(layer.calls().empty());
}

TEST_F(EnhancedAccessibilityTests, AnAttemptThatChangedNothingStillCountsForTheMinute) {
    const auto app = layer.addApplication(501, "Locked");  // nothing may be written
    EXPECT_FALSE(enhanced.activate(layer, app, 501));
    EXPECT_EQ(writes(), (std::vector<std::string>{"AXManualAccessibility"}));

    layer.clearCalls();
    clock->advance(30);
    EXPECT_FALSE(enhanced.activate(layer, app, 501));
    EXPECT_TRUE(layer.calls().empty());
}

TEST_F(EnhancedAccessibilityTests, ForgetsAttemptsFiveMinutesOldAtTheNextCall) {
    const auto first = application(501);
    const auto second = application(502);
    const auto third = application(503);
    enhanced.activate(layer, first, 501);  // at 0
    clock->advance(100);
    enhanced.activate(layer, second, 502);  // at 100
    EXPECT_EQ(enhanced.remembered(), 2u);

    clock->advance(199.9);
    enhanced.activate(layer, third, 503);  // at 299.9: nothing is old enough
    EXPECT_EQ(enhanced.remembered(), 3u);

    clock->advance(0.1);
    enhanced.activate(layer, second, 502);  // at 300: the first goes; the second is renewed
    EXPECT_EQ(enhanced.remembered(), 2u);
}

TEST_F(EnhancedAccessibilityTests, WritesNothingWhenASwitchAlreadyReadsTrue) {
    for (const std::string_view attribute : {"AXEnhancedUserInterface", "AXManualAccessibility"}) {
        SCOPED_TRACE(attribute);
        const std::int32_t pid = attribute == "AXManualAccessibility" ? 601 : 602;
        const auto app = application(pid);
        layer.set(app, attribute, true);
        layer.clearCalls();
        EXPECT_FALSE(enhanced.activate(layer, app, pid));
        EXPECT_TRUE(writes().empty());
    }
    // A switch that reads false, or something else, is no obstacle.
    const auto app = application(603);
    layer.set(app, "AXEnhancedUserInterface", false);
    layer.set(app, "AXManualAccessibility", std::int64_t{1});
    EXPECT_TRUE(enhanced.activate(layer, app, 603));
}

TEST_F(EnhancedAccessibilityTests, WritesTheEnhancedSwitchOnlyWhenTheFocusTakesNoText) {
    struct Case {
        std::optional<std::string> role;  // none: nothing focused
        std::optional<Platform::AccessibilityValue> editable;
        std::vector<std::string> writes;
    };
    const std::vector<std::string> manualOnly{"AXManualAccessibility"};
    const std::vector<std::string> both{"AXManualAccessibility", "AXEnhancedUserInterface"};
    const std::vector<Case> cases{
        {"AXTextField", std::nullopt, manualOnly},
        {"AXTextArea", false, manualOnly},
        {"AXComboBox", std::nullopt, manualOnly},
        {"AXSearchField", std::nullopt, manualOnly},
        {"AXSecureTextField", std::nullopt, manualOnly},
        {std::nullopt, std::nullopt, manualOnly},
        {"AXButton", false, both},
        {"AXButton", std::nullopt, both},               // unreadable counts as not editable
        {"AXGroup", std::string("true"), both},         // not a boolean
        {"AXGroup", true, manualOnly},                  // editable
    };
    std::int32_t pid = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role.value_or("nothing focused"));
        const auto app = application(++pid);
        if (c.role) focus(app, *c.role, c.editable);
        layer.clearCalls();
        EXPECT_TRUE(enhanced.activate(layer, app, pid));
        EXPECT_EQ(writes(), c.writes);
    }

    // The focused element's reads are bounded before they start.
    const auto app = application(++pid);
    focus(app, "AXButton", false);
    enhanced.activate(layer, app, pid);
    const auto focused = std::get<AccessibilityElement>(*layer.value(app, "AXFocusedUIElement"));
    EXPECT_DOUBLE_EQ(focused.messagingTimeout(), 0.05);
}

TEST_F(EnhancedAccessibilityTests, AnswersTrueWhenEitherWriteSucceeded) {
    struct Case {
        bool manualWritable;
        bool enhancedWritable;
        bool focusTakesText;
        bool result;
    };
    const Case cases[] = {
        {true, true, false, true},  {false, true, false, true}, {true, false, false, true},
        {false, false, false, false}, {false, true, true, false}, {true, false, true, true},
    };
    std::int32_t pid = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.manualWritable << c.enhancedWritable << c.focusTakesText);
        const auto app = layer.addApplication(++pid, "Application");
        layer.addElement(app, {{"AXRole", std::string("AXWindow")}});
        if (c.manualWritable) layer.allowWrite(app, "AXManualAccessibility");
        if (c.enhancedWritable) layer.allowWrite(app, "AXEnhancedUserInterface");
        focus(app, c.focusTakesText ? "AXTextField" : "AXButton", false);
        EXPECT_EQ(enhanced.activate(layer, app, pid), c.result);
    }
}

TEST_F(EnhancedAccessibilityTests, ManyThreadsShareOneSwitch) {
    constexpr int threads = 4;
    constexpr int perThread = 25;
    std::vector<AccessibilityElement> apps;
    for (int i = 0; i < threads * perThread; ++i) apps.push_back(application(1000 + i));

    std::vector<int> succeeded(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Every thread tries every process; each process goes through once.
            for (int i = 0; i < threads * perThread; ++i)
                if (enhanced.activate(layer, apps[static_cast<std::size_t>(i)], 1000 + i)) ++succeeded[t];
        });
    }
    for (auto& worker : workers) worker.join();
    int total = 0;
    for (int count : succeeded) total += count;
    EXPECT_EQ(total, threads * perThread);
    EXPECT_EQ(enhanced.remembered(), static_cast<std::size_t>(threads * perThread));
}

}  // namespace
}  // namespace ruvuzavoreduvoz
