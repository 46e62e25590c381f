#include "WidgetExtension/Host/HostConfiguration.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace WidgetExtension::Host {
namespace {

using ::testing::HasSubstr;

constexpr WidgetFamily medium = WidgetFamily::systemMedium;
constexpr WidgetFamily large = WidgetFamily::systemLarge;

// The message of the ConfigurationError `action` throws; empty when it throws none.
template <class Action>
std::string failure(Action action) {
    try {
        action();
    } catch (const ConfigurationError& error) {
        return error.what();
    }
    return {};
}

TEST(HostConfigurationTests, WidgetArguments) {
    struct Valid {
        const char* text;
        WidgetPlacement expected;
    };
    const std::vector<Valid> valid{
        {"app.tolvi.glass:medium", {"app.tolvi.glass", medium, std::nullopt}},
        {"app.tolvi.timeline:large@20,-40", {"app.tolvi.timeline", large, QPoint(20, -40)}},
        {"app.tolvi.visits:medium@0,0", {"app.tolvi.visits", medium, QPoint(0, 0)}},
        {"app.tolvi.reasons:large", {"app.tolvi.reasons", large, std::nullopt}},
    };
    for (const Valid& c : valid) EXPECT_EQ(parseWidgetArgument(c.text), c.expected) << c.text;

    struct Invalid {
        const char* text;
        const char* says;
    };
    const std::vector<Invalid> invalid{
        {"app.tolvi.clock:medium", "unknown widget kind \"app.tolvi.clock\""},
        {"glass:medium", "unknown widget kind \"glass\""},
        {"app.tolvi.glass:large", "the widget app.tolvi.glass has no large family"},
        {"app.tolvi.allocation:medium", "the widget app.tolvi.allocation has no medium family"},
        {"app.tolvi.visits:small", "unknown family \"small\""},
        {"app.tolvi.visits", "expected <kind>:<family>"},
        {"app.tolvi.visits:large@10", "the position must be @x,y"},
        {"app.tolvi.visits:large@10,y", "the position must be @x,y"},
        {"app.tolvi.visits:large@10,99999999999", "the position must be @x,y"},
        {"", "expected <kind>:<family>"},
    };
    for (const Invalid& c : invalid) {
        const std::string message = failure([&] { parseWidgetArgument(c.text); });
        EXPECT_THAT(message, HasSubstr(std::string("--widget \"") + c.text + "\"")) << c.text;
        EXPECT_THAT(message, HasSubstr(c.says)) << c.text;
    }
}

TEST(HostConfigurationTests, WidgetsFile) {
    EXPECT_EQ(parseWidgetsFile(R"([{"kind": "app.tolvi.glass", "family": "medium"},
                                   {"kind": "app.tolvi.visits", "family": "large", "x": 12, "y": 340, "note": 1}])",
                               "widgets.json"),
              (std::vector<WidgetPlacement>{{"app.tolvi.glass", medium, std::nullopt},
                                            {"app.tolvi.visits", large, QPoint(12, 340)}}));
    EXPECT_TRUE(parseWidgetsFile("[]", "widgets.json").empty());

    struct Invalid {
        const char* text;
        const char* says;
    };
    const std::vector<Invalid> invalid{
        {R"([{"kind": "app.tolvi.glass", "family": "medium"},)", "widgets.json: not valid JSON"},
        {"", "widgets.json: not valid JSON"},
        {R"({"kind": "app.tolvi.glass", "family": "medium"})", "widgets.json: expected an array"},
        {R"([{"kind": "app.tolvi.glass", "family": "medium"}, 3])", "widgets.json entry 2: expected an object"},
        {R"([{"kind": "app.tolvi.glass", "family": "medium"}, {"kind": "app.tolvi.dial", "family": "large"}])",
         "widgets.json entry 2: unknown widget kind \"app.tolvi.dial\""},
        {R"([{"kind": "app.tolvi.reasons", "family": "medium"}])",
         "widgets.json entry 1: the widget app.tolvi.reasons has no medium family"},
        {R"([{"family": "medium"}])", "widgets.json entry 1: \"kind\" must be a text"},
        {R"([{"kind": "app.tolvi.glass", "family": null}])", "widgets.json entry 1: \"family\" must be a text"},
        {R"([{"kind": "app.tolvi.glass", "family": "medium", "x": 3}])", "entry 1: \"x\" and \"y\" must both"},
        {R"([{"kind": "app.tolvi.glass", "family": "medium", "x": 3.5, "y": 1}])", "entry 1: \"x\" and \"y\""},
        {R"([{"kind": "app.tolvi.glass", "family": "medium", "x": 1, "y": 4294967296}])", "entry 1: \"x\" and \"y\""},
    };
    for (const Invalid& c : invalid)
        EXPECT_THAT(failure([&] { parseWidgetsFile(c.text, "widgets.json"); }), HasSubstr(c.says)) << c.text;
}

TEST(HostConfigurationTests, CommandLine) {
    const HostOptions options = parseArguments({"--widget", "app.tolvi.glass:medium", "--render", "out", "--widget",
                                                "app.tolvi.reasons:large@1,2"});
    EXPECT_EQ(options.widgets, (std::vector<WidgetPlacement>{{"app.tolvi.glass", medium, std::nullopt},
                                                            {"app.tolvi.reasons", large, QPoint(1, 2)}}));
    EXPECT_EQ(options.renderFolder, std::filesystem::path("out"));
    EXPECT_FALSE(options.autostart);
    EXPECT_EQ(parseArguments({"--autostart", "on"}).autostart, true);
    EXPECT_EQ(parseArguments({"--autostart", "off"}).autostart, false);
    EXPECT_TRUE(parseArguments({}).widgets.empty());

    struct Invalid {
        std::vector<std::string> arguments;
        const char* says;
    };
    const std::vector<Invalid> invalid{
        {{"--widget"}, "--widget: missing value"},
        {{"--render"}, "--render: missing value"},
        {{"--render", ""}, "--render: missing folder"},
        {{"--autostart", "yes"}, "--autostart \"yes\": expected on or off"},
        {{"--widgets", "app.tolvi.glass:medium"}, "--widgets: unknown option"},
        {{"--widget", "app.tolvi.glass:large"}, "has no large family"},
        {{"--autostart", "on", "--widget", "app.tolvi.glass:medium"}, "--autostart takes no other option"},
        {{"--render", "out", "--autostart", "off"}, "--autostart takes no other option"},
    };
    for (const Invalid& c : invalid)
        EXPECT_THAT(failure([&] { parseArguments(c.arguments); }), HasSubstr(c.says)) << c.arguments.front();
}

}  // namespace
}  // namespace WidgetExtension::Host
