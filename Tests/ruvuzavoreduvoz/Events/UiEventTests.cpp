#include <string>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/Events/UiEvent.hpp"

namespace ruvuzavoreduvoz {
namespace {

UiEvent sceneEvent(std::optional<std::string> appID, std::optional<std::string> title,
                   std::optional<std::string> windowID) {
    return UiEvent({.timestamp = Platform::Instant(10),
                    .data = EventData(EventType::click, std::nullopt, std::nullopt, std::nullopt),
                    .appID = std::move(appID),
                    .windowTitle = std::move(title),
                    .windowID = std::move(windowID)});
}

TEST(UiEventTests, EnumerationTextForms) {
    const std::pair<EventType, const char*> types[] = {
        {EventType::click, "click"},           {EventType::move, "move"},
        {EventType::scroll, "scroll"},         {EventType::key, "key"},
        {EventType::text, "text"},             {EventType::clipboard, "clipboard"},
        {EventType::appSwitch, "app_switch"},  {EventType::windowFocus, "window_focus"},
        {EventType::tree, "tree"},             {EventType::gap, "gap"},
    };
    for (const auto& [type, form] : types) {
        EXPECT_EQ(text(type), form);
        EXPECT_EQ(eventType(form), type);
    }
    const std::pair<GapCause, const char*> causes[] = {
        {GapCause::permission, "permission"}, {GapCause::protectedInput, "protected_input"},
        {GapCause::excluded, "excluded"},     {GapCause::noForeground, "no_foreground"},
        {GapCause::readFailure, "read_failure"}, {GapCause::overflow, "overflow"},
        {GapCause::sleep, "sleep"},           {GapCause::lock, "lock"},
        {GapCause::restart, "restart"},       {GapCause::shutdown, "shutdown"},
    };
    for (const auto& [cause, form] : causes) {
        EXPECT_EQ(text(cause), form);
        EXPECT_EQ(gapCause(form), cause);
    }
    for (const char* form : {"composing", "committed", "unconfirmed"}) EXPECT_EQ(text(*textPhase(form)), form);
    for (const char* form : {"App_Switch", "app-switch", "APP_SWITCH", "appSwitch", " app_switch", ""}) {
        EXPECT_FALSE(eventType(form).has_value()) << form;
    }
    EXPECT_FALSE(gapCause("protectedInput").has_value());
    EXPECT_FALSE(textPhase("Composing").has_value());
}

TEST(UiEventTests, CharCountCountsScalars) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"e\u0301", 2}, {"\U0001F1EB\U0001F1F7", 2}, {"", 0}, {"abc", 3}, {"\u4F60\u597D", 2}};
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(EventData(EventType::text, text, TextPhase::committed, std::nullopt).charCount, count) << text;
    }
    EXPECT_FALSE(EventData(EventType::text, std::nullopt, std::nullopt, std::nullopt).charCount.has_value());
}

TEST(UiEventTests, SwitchAndFocusEventsCopyTheirSceneIntoData) {
    EventData carried(EventType::appSwitch, std::nullopt, std::nullopt, std::nullopt);
    carried.appName = "Stale";
    carried.windowTitle = "Stale title";
    UiEvent switched({.timestamp = Platform::Instant(1), .data = carried, .appName = std::nullopt,
                      .windowTitle = "Now"});
    EXPECT_FALSE(switched.data.appName.has_value());
    EXPECT_EQ(switched.data.windowTitle, "Now");

    carried.eventType = EventType::windowFocus;
    UiEvent focused({.timestamp = Platform::Instant(1), .data = carried, .appName = "Editor"});
    EXPECT_EQ(focused.data.appName, "Editor");
    EXPECT_FALSE(focused.data.windowTitle.has_value());

    carried.eventType = EventType::click;
    UiEvent clicked({.timestamp = Platform::Instant(1), .data = carried, .appName = "Editor"});
    EXPECT_EQ(clicked.data.appName, "Stale");
    EXPECT_EQ(clicked.data.windowTitle, "Stale title");
}

TEST(UiEventTests, EachEventGetsItsOwnUpperCaseUuid) {
    const auto a = sceneEvent("app", "t", std::nullopt);
    const auto b = sceneEvent("app", "t", std::nullopt);
    EXPECT_NE(a, b);
    EXPECT_NE(a.eventID, b.eventID);
    ASSERT_EQ(a.eventID.size(), 36u);
    for (std::size_t i = 0; i < a.eventID.size(); ++i) {
        const char c = a.eventID[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(c, '-');
        } else {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << a.eventID;
        }
    }
    EXPECT_EQ(a.eventID[14], '4');
    auto copy = a;
    EXPECT_EQ(copy, a);
}

TEST(UiEventTests, MatchesScene) {
    struct Case {
        const char* name;
        UiEvent event;
        std::optional<std::string> appID;
        std::string title;
        std::optional<std::string> windowID;
        bool expected;
    };
    const Case cases[] = {
        {"all equal", sceneEvent("app", "Doc", "7"), "app", "Doc", "7", true},
        {"argument app absent", sceneEvent(std::nullopt, "Doc", std::nullopt), std::nullopt, "Doc", std::nullopt, false},
        {"event app absent", sceneEvent(std::nullopt, "Doc", std::nullopt), "app", "Doc", std::nullopt, false},
        {"other app", sceneEvent("other", "Doc", std::nullopt), "app", "Doc", std::nullopt, false},
        {"event title absent", sceneEvent("app", std::nullopt, std::nullopt), "app", "", std::nullopt, false},
        {"other title", sceneEvent("app", "Doc", std::nullopt), "app", "Doc 2", std::nullopt, false},
        {"event window absent, argument present", sceneEvent("app", "Doc", std::nullopt), "app", "Doc", "7", true},
        {"both windows absent", sceneEvent("app", "Doc", std::nullopt), "app", "Doc", std::nullopt, true},
        {"event window present, argument absent", sceneEvent("app", "Doc", "7"), "app", "Doc", std::nullopt, false},
        {"other window", sceneEvent("app", "Doc", "7"), "app", "Doc", "8", false},
        {"canonically equal title", sceneEvent("app", "Caf\u00E9", "7"), "app", "Cafe\u0301", "7", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.event.matchesScene(c.appID, c.title, c.windowID), c.expected) << c.name;
    }
}

TEST(UiEventTests, HasSameScene) {
    EXPECT_TRUE(sceneEvent(std::nullopt, std::nullopt, std::nullopt)
                    .hasSameScene(sceneEvent(std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_FALSE(sceneEvent(std::nullopt, std::nullopt, "1").hasSameScene(sceneEvent(std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_TRUE(sceneEvent("app", "Caf\u00E9", "1").hasSameScene(sceneEvent("app", "Cafe\u0301", "1")));
    EXPECT_FALSE(sceneEvent("app", "Doc", "1").hasSameScene(sceneEvent("app", "Doc", "2")));
    EXPECT_FALSE(sceneEvent("app", "Doc", "1").hasSameScene(sceneEvent("app2", "Doc", "1")));
}

TEST(UiEventTests, InvalidUtf8IsRepairedOnEntry) {
    UiEvent event({.timestamp = Platform::Instant(1),
                   .data = EventData(EventType::text, std::string("x\x80y"), std::nullopt, std::nullopt),
                   .windowTitle = std::string("t\xE2\x82")});
    EXPECT_EQ(event.data.text, "x\uFFFDy");
    EXPECT_EQ(event.data.charCount, 3);
    EXPECT_EQ(event.windowTitle, "t\uFFFD");
}

}  // namespace
}  // namespace ruvuzavoreduvoz
