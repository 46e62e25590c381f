#include "semantic/Parsers/Apps/AppReading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const std::vector<std::string_view> actions{"Reply", "Add reaction"};

TEST(NativeKey, KeepsLettersOfEveryScriptAndJoinsTheRest) {
    struct Case {
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        {"Q3 Plan — Final (rev 2)", "q3-plan-final-rev-2"},
        {"***", "untitled"},
        {"", "untitled"},
        {"Ünïcode Straße", "ünïcode-straße"},
        {"a.b_c", "a-b-c"},
        {std::string(200, 'a'), std::string(96, 'a')},
        {"  --Hello--  ", "hello"},
        {"会议 纪要 2026", "会议-纪要-2026"},
        {"e\u0301t\u00e9", "e\u0301t\u00e9"},  // a combining mark is a letter part, kept as written
        {std::string(95, 'b') + "!!c", std::string(95, 'b')},  // stops at 96 scalars, the hyphen then trimmed
        {"\xff\xfe" "abc", "abc"},                           // ill-formed bytes read as a separator
    };
    for (const auto& c : cases) EXPECT_EQ(nativeKey(c.title), c.expected) << c.title;
}

TEST(ActionContainers, InnermostNodesHoldingEveryAction) {
    const SemanticTree t =
        tree({N("AXList", {},
                {N("AXGroup", {},
                   {N("AXStaticText", {.value = "Ann"}), N("AXButton", {.title = "reply"}),
                    N("AXButton", {.description = "ADD REACTION"})}),
                 N("AXGroup", {}, {N("AXStaticText", {.value = "Bob"}), N("AXButton", {.title = "Reply"})})})});
    // 0 list, 1 message, 2-4 its texts, 5 the message with only "Reply".
    EXPECT_EQ(actionContainers(t, actions, false), std::vector<NodeId>{NodeId(1)});
    EXPECT_TRUE(actionContainers(t, actions, true).empty());
    EXPECT_TRUE(actionContainers(t, {"Reply", "Forward"}, false).empty());
    // No actions: every node is a container, and only the innermost ones are kept.
    const std::vector<NodeId> leaves{NodeId(2), NodeId(3), NodeId(4), NodeId(6), NodeId(7)};
    EXPECT_EQ(actionContainers(t, {}, false), leaves);
}

TEST(ActionContainers, HeadingsOnlySkipsGroups) {
    const SemanticTree t =
        tree({N("AXGroup", {},
                {N("AXHeading", {.title = "10:42"}, {N("AXButton", {.title = "Reply"}), N("AXButton", {.title = "Add reaction"})}),
                 N("AXGroup", {}, {N("AXButton", {.title = "Reply"}), N("AXButton", {.title = "Add reaction"})}),
                 N("heading", {}, {N("AXButton", {.title = "Reply"}), N("AXButton", {.title = "Add Reaction"})})})});
    // 0 group (holds both), 1 heading, 4 group, 7 heading with a lower-case role.
    EXPECT_EQ(actionContainers(t, actions, true), (std::vector<NodeId>{NodeId(1), NodeId(7)}));
    EXPECT_EQ(actionContainers(t, actions, false), (std::vector<NodeId>{NodeId(1), NodeId(4), NodeId(7)}));
}

TEST(ActionBody, DropsControlsBlankLinesAndRepeats) {
    const SemanticTree t = tree({N("AXGroup", {},
                                   {N("AXStaticText", {.value = "Ann"}), N("AXStaticText", {.value = "Reply"}),
                                    N("AXStaticText", {.value = "Hello\n\nHello"}),
                                    N("AXStaticText", {.value = "More actions"}), N("AXStaticText", {.value = "Hello"}),
                                    N("AXHeading", {.title = "Bye"}), N("AXButton", {.title = "Ignored"}),
                                    N("AXStaticText", {.value = "SHOW DETAILS"}), N("Text", {.text = " Bye "}),
                                    N("Heading", {.value = "Custom"})})});
    EXPECT_EQ(actionBody(t, NodeId(0), actions), (std::vector<std::string>{"Ann", "Hello", "Bye", "Custom"}));
    EXPECT_EQ(actionBody(t, NodeId(0), {"custom"}), (std::vector<std::string>{"Ann", "Hello", "Bye"}));
    EXPECT_TRUE(actionBody(t, NodeId(99), actions).empty());
}

TEST(ActionBody, ReadsAtMostTheFirst1024Nodes) {
    std::vector<N> texts;
    for (int i = 0; i < 2000; ++i) texts.push_back(N("AXStaticText", {.value = "line " + std::to_string(i)}));
    const SemanticTree t = tree({N("AXGroup", {}, texts)});
    const auto lines = actionBody(t, NodeId(0), actions);
    ASSERT_EQ(lines.size(), 1023u);  // the group itself is the first of the 1024
    EXPECT_EQ(lines.back(), "line 1022");
}

}  // namespace
