#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/JsonTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "ruvuzavoreduvoz/Events/UiEvent.hpp"

namespace ruvuzavoreduvoz {
namespace {
using testing::keysOf;
using testing::sameFailureOnBothPaths;
using testing::sameOnBothPaths;

UiEvent eventOf(EventData data, std::optional<std::string> appName = "Editor",
                std::optional<std::string> title = "Notes") {
    return UiEvent({.timestamp = Platform::Instant(726000000.123456789),
                    .relativeMS = 42,
                    .data = std::move(data),
                    .appName = std::move(appName),
                    .appID = "org.example.editor",
                    .windowTitle = std::move(title),
                    .browserURL = std::nullopt,
                    .element = std::nullopt,
                    .windowID = "99"});
}

UiEvent roundTrip(const UiEvent& event) {
    return UiEvent::fromJson(Platform::Json::parse(Platform::Json::dump(event.toJson())));
}

nlohmann::json minimalObject(const char* type = "click") {
    return {{"timestamp", "2024-03-01T12:00:00.250Z"}, {"relative_ms", 0}, {"event_type", type}};
}

std::string decodingFailure(const nlohmann::json& object) {
    try {
        UiEvent::fromJson(object);
    } catch (const Platform::DecodingError& error) {
        return error.description();
    }
    return "read";
}

TEST(UiEventJsonTests, FullEventRoundTripsToTheLastBit) {
    EventData data(EventType::click, std::nullopt, std::nullopt, std::nullopt);
    data.x = -2147483647 - 1;
    data.y = 2147483647;
    data.button = 255;
    data.clickCount = 2;
    data.modifiers = 0;
    data.deltaX = -32768;
    data.deltaY = 32767;
    data.keycode = 65535;
    data.content = "clip";
    data.charCount = std::numeric_limits<std::int64_t>::max();
    data.phase = TextPhase::unconfirmed;
    data.operation = "copy";
    data.gap = GapCause::readFailure;
    data.failure = "boom";
    data.nativeError = -25204;
    data.inputType = EventType::key;
    auto event = eventOf(data);
    event.id = std::numeric_limits<std::int64_t>::min();
    event.frameID = 7;
    event.browserURL = "https://example.org/";
    event.relativeMS = std::numeric_limits<std::uint64_t>::max();
    event.element = ElementContext({.role = "AXButton", .name = "OK", .value = "v", .description = "d",
                                    .automationID = "ok-button", .bounds = ElementBounds{1.5, 2, 3, 4},
                                    .ancestors = "AXWindow > AXGroup"});

    const auto json = event.toJson();
    EXPECT_EQ(json["timestamp"], "2024-01-03T18:40:00.123Z");
    EXPECT_EQ(keysOf(json["element"]), (std::set<std::string>{"role", "name", "value", "description", "bounds",
                                                              "ancestors", "automation_id"}));
    const auto back = roundTrip(event);
    EXPECT_EQ(back, event);
    EXPECT_TRUE(sameOnBothPaths(event));
    EXPECT_EQ(back.timestamp.secondsSinceReference, 726000000.123456789);

    auto withoutSeconds = json;
    withoutSeconds.erase("timestamp_reference_seconds");
    EXPECT_NEAR(UiEvent::fromJson(withoutSeconds).timestamp.secondsSinceReference, 726000000.123, 1e-6);
}

TEST(UiEventJsonTests, KindSpecificKeys) {
    struct Case {
        const char* name;
        UiEvent event;
        std::set<std::string> keys;
    };
    EventData switched(EventType::appSwitch, std::nullopt, std::nullopt, std::nullopt);
    switched.pid = 321;
    EventData focus(EventType::windowFocus, std::nullopt, std::nullopt, std::nullopt);
    focus.pid = 321;
    EventData click(EventType::click, "lost", std::nullopt, std::nullopt);
    click.appName = "lost app";
    click.windowTitle = "lost title";
    click.pid = 5;
    click.key = "k";
    EventData typed(EventType::text, "typed", TextPhase::committed, std::nullopt);
    typed.content = "lost content";
    const std::set<std::string> common{"timestamp", "relative_ms", "timestamp_reference_seconds", "app_name",
                                       "app_id", "window_title", "window_id", "event_id", "event_type"};
    const auto with = [&](std::initializer_list<const char*> extra) {
        auto keys = common;
        keys.insert(extra.begin(), extra.end());
        return keys;
    };
    const Case cases[] = {
        {"app switch", eventOf(switched), with({"name", "pid"})},
        {"window focus", eventOf(focus), with({"app", "title"})},
        {"click", eventOf(click), with({"char_count"})},
        {"text", eventOf(typed), with({"content", "char_count", "phase"})},
        {"gap", eventOf(EventData(EventType::gap, std::nullopt, std::nullopt, GapCause::sleep)), with({"gap"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysOf(c.event.toJson()), c.keys) << c.name;
        // Written once more by the streaming writer: the stored text is the same.
        EXPECT_EQ(Platform::Json::write(c.event), Platform::Json::dump(c.event.toJson())) << c.name;
    }

    const auto typedBack = roundTrip(eventOf(typed));
    EXPECT_EQ(typedBack.data.text, "typed");
    EXPECT_FALSE(typedBack.data.content.has_value());
    const auto clickBack = roundTrip(eventOf(click));
    EXPECT_FALSE(clickBack.data.text.has_value());
    EXPECT_FALSE(clickBack.data.key.has_value());
    EXPECT_FALSE(clickBack.data.appName.has_value());
    EXPECT_FALSE(clickBack.data.pid.has_value());
    EXPECT_EQ(clickBack.data.charCount, 4);
    EXPECT_NE(clickBack, eventOf(click));
}

TEST(UiEventJsonTests, ReadingRulesPerKind) {
    auto switchObject = minimalObject("app_switch");
    switchObject["name"] = "Named";
    switchObject["pid"] = 12;
    const auto switched = UiEvent::fromJson(switchObject);
    EXPECT_FALSE(switched.appName.has_value());
    EXPECT_FALSE(switched.data.appName.has_value());
    EXPECT_EQ(switched.data.pid, 12);

    auto focusObject = minimalObject("window_focus");
    focusObject["app"] = "A";
    focusObject["title"] = "T";
    focusObject["app_name"] = "Real";
    const auto focused = UiEvent::fromJson(focusObject);
    EXPECT_EQ(focused.data.appName, "Real");
    EXPECT_FALSE(focused.data.windowTitle.has_value());

    auto clickObject = minimalObject("click");
    clickObject["app"] = "A";
    clickObject["title"] = "T";
    clickObject["pid"] = 3;
    clickObject["name"] = "ignored";
    const auto clicked = UiEvent::fromJson(clickObject);
    EXPECT_EQ(clicked.data.appName, "A");
    EXPECT_EQ(clicked.data.windowTitle, "T");
    EXPECT_EQ(clicked.data.pid, 3);
    const auto rewritten = clicked.toJson();
    for (const char* key : {"app", "title", "pid", "name"}) EXPECT_FALSE(rewritten.contains(key)) << key;

    auto textObject = minimalObject("text");
    textObject["char_count"] = 99;
    textObject["content"] = "abc";
    EXPECT_EQ(UiEvent::fromJson(textObject).data.charCount, 99);
}

TEST(UiEventJsonTests, TimestampTexts) {
    struct Case {
        const char* text;
        std::optional<double> seconds;  // absent: the read fails
    };
    const Case cases[] = {
        {"2001-01-01T00:00:00Z", 0.0},
        {"2001-01-01T00:00:01.500Z", 1.5},
        {"2001-01-01T02:00:00.000+02:00", 0.0},
        {"2001-01-01", std::nullopt},
        {"not a date", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto object = minimalObject();
        object["timestamp"] = c.text;
        if (c.seconds) {
            EXPECT_EQ(UiEvent::fromJson(object).timestamp.secondsSinceReference, *c.seconds) << c.text;
        } else {
            EXPECT_EQ(decodingFailure(object), "Invalid UTC event timestamp") << c.text;
            object["timestamp_reference_seconds"] = 5.0;
            EXPECT_EQ(decodingFailure(object), "Invalid UTC event timestamp") << c.text;
        }
    }
    auto noText = minimalObject();
    noText.erase("timestamp");
    noText["timestamp_reference_seconds"] = 5.0;
    EXPECT_THROW(UiEvent::fromJson(noText), Platform::DecodingError);
}

TEST(UiEventJsonTests, MissingEventIdGetsAFreshOne) {
    const auto object = minimalObject();
    const auto a = UiEvent::fromJson(object);
    const auto b = UiEvent::fromJson(object);
    EXPECT_EQ(a.eventID.size(), 36u);
    EXPECT_NE(a.eventID, b.eventID);
    EXPECT_NE(a, b);
    auto withID = object;
    withID["event_id"] = "stored";
    EXPECT_EQ(UiEvent::fromJson(withID).eventID, "stored");
}

TEST(UiEventJsonTests, BadValuesFailTheWholeEvent) {
    struct Bad {
        const char* key;
        nlohmann::json value;
    };
    const Bad bad[] = {
        {"button", 300},         {"button", -1},         {"delta_x", 40000},       {"delta_y", -32769},
        {"x", 2147483648LL},     {"key_code", 65536},    {"pid", 1.5},             {"relative_ms", -1},
        {"char_count", "3"},     {"event_type", "Click"}, {"event_type", "app-switch"}, {"phase", "Composing"},
        {"gap", "Sleep"},        {"input_type", "none"}, {"id", 9.5},              {"app_name", 3},
        {"element", {{"name", "no role"}}},
        {"element", {{"role", "AXButton"}, {"bounds", {{"x", 1}, {"y", 2}, {"width", 3}}}}},
    };
    for (const auto& b : bad) {
        auto object = minimalObject();
        object[b.key] = b.value;
        EXPECT_THROW(UiEvent::fromJson(object), Platform::DecodingError) << b.key << " " << b.value;
        EXPECT_TRUE(sameFailureOnBothPaths<UiEvent>(object)) << b.key << " " << b.value;
    }
    for (const char* key : {"relative_ms", "event_type"}) {
        auto object = minimalObject();
        object.erase(key);
        EXPECT_THROW(UiEvent::fromJson(object), Platform::DecodingError) << key;
        EXPECT_TRUE(sameFailureOnBothPaths<UiEvent>(object)) << key;
    }
    EXPECT_THROW(UiEvent::fromJson(minimalObject("text")), Platform::DecodingError);
    EXPECT_TRUE(sameFailureOnBothPaths<UiEvent>(minimalObject("text")));
}

TEST(UiEventJsonTests, OptionalKeysMayBeNullAndElementsNeedOnlyARole) {
    auto object = minimalObject();
    object["app_name"] = nullptr;
    object["event_id"] = nullptr;
    object["element"] = {{"role", "AXLink"}};
    object["unknown"] = {1, 2};
    const auto event = UiEvent::fromJson(object);
    EXPECT_FALSE(event.appName.has_value());
    EXPECT_EQ(event.eventID.size(), 36u);
    ASSERT_TRUE(event.element.has_value());
    EXPECT_EQ(*event.element, ElementContext({.role = "AXLink"}));
}

TEST(UiEventJsonTests, TextEventWithoutTextIsRefused) {
    EventData data(EventType::text, std::nullopt, TextPhase::composing, std::nullopt);
    EXPECT_THROW(eventOf(data).toJson(), Platform::EncodingError);
    EXPECT_THROW((void)Platform::Json::write(eventOf(data)), Platform::EncodingError);
    EXPECT_THROW(data.toJson(), Platform::EncodingError);
}

TEST(UiEventJsonTests, NonFiniteNumbersAreRefused) {
    auto event = eventOf(EventData(EventType::click, std::nullopt, std::nullopt, std::nullopt));
    event.element = ElementContext({.role = "AXButton", .bounds = ElementBounds{0, std::nan(""), 1, 1}});
    EXPECT_THROW(event.toJson(), Platform::EncodingError);
    try {
        (void)Platform::Json::write(event);
        ADD_FAILURE() << "written";
    } catch (const Platform::EncodingError& error) {
        EXPECT_EQ(error.codingPath(), "element.bounds.y");
    }
    event.element.reset();
    event.timestamp = Platform::Instant(std::numeric_limits<double>::infinity());
    EXPECT_THROW(event.toJson(), Platform::EncodingError);
    EXPECT_THROW((void)Platform::Json::write(event), Platform::EncodingError);
}

TEST(UiEventJsonTests, EventListsStreamAsTheValueTreeWritesThem) {
    EventData typed(EventType::text, "typed \"quoted\"\n", TextPhase::composing, std::nullopt);
    EventData switched(EventType::appSwitch, std::nullopt, std::nullopt, std::nullopt);
    switched.pid = 77;
    auto withElement = eventOf(EventData(EventType::click, std::nullopt, std::nullopt, std::nullopt));
    withElement.element = ElementContext({.role = "AXButton", .name = "OK", .bounds = ElementBounds{1.5, -2, 3, 4}});
    withElement.id = 9;
    const std::vector<UiEvent> events{eventOf(typed), eventOf(switched), withElement,
                                      eventOf(EventData(EventType::gap, std::nullopt, std::nullopt, GapCause::lock))};
    const std::string text = Platform::Json::write(events);
    EXPECT_EQ(text, Platform::Json::dump(Platform::Json::encode(events)));
    EXPECT_EQ(Platform::Json::read<std::vector<UiEvent>>(text), events);

    // A failure in one event fails the list and names the event.
    auto damaged = Platform::Json::parse(text);
    damaged[2]["element"]["bounds"]["x"] = "1";
    try {
        (void)Platform::Json::read<std::vector<UiEvent>>(Platform::Json::dump(damaged));
        ADD_FAILURE() << "read";
    } catch (const Platform::DecodingError& error) {
        EXPECT_EQ(error.codingPath(), "[2].element.bounds.x");
    }
}

TEST(UiEventJsonTests, EventDataReadsAndWritesOnItsOwn) {
    EventData data(EventType::scroll, std::nullopt, std::nullopt, std::nullopt);
    data.deltaY = -3;
    const auto json = data.toJson();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"event_type", "delta_y"}));
    EXPECT_EQ(EventData::fromJson(json), data);
    const ElementBounds bounds{1, 2, 3, 4};
    EXPECT_EQ(ElementBounds::fromJson(bounds.toJson()), bounds);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
