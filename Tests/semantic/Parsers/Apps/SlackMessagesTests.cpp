#include "semantic/Parsers/Apps/SlackMessages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

// One message group with the given attributes (the group's subrole is always AXDocument).
N group(Attrs attrs, std::vector<N> children) {
    attrs.subrole = "AXDocument";
    return N("AXGroup", std::move(attrs), std::move(children));
}

N slackMessagesStaticText(std::string text) { return N("AXStaticText", {.text = std::move(text)}); }
N slackMessagesSection(std::vector<N> children) { return N("AXGroup", {.classes = {"p-rich_text_section"}}, std::move(children)); }
N sender(std::string name) { return N("AXButton", {.text = std::move(name), .classes = {"c-message__sender_button"}}); }
N timestamp(std::string label) { return N("AXLink", {.text = std::move(label), .classes = {"c-timestamp"}}); }

std::optional<MessageData> read(const N& message) {
    const SemanticTree t = tree({message});
    return slack::message(t, NodeId(0));
}

std::string bodyOf(const N& message) {
    const auto data = read(message);
    return data ? data->body : "<none>";
}

TEST(SlackMessage, SenderTimeAndBody) {
    const SemanticTree t = tree({group({.domIdentifier = "message-1702-0042"},
                                       {sender("Ana"), timestamp("10:42 AM. Open in channel"),
                                        N("AXGroup", {.classes = {"c-message_kit__blocks"}}, {slackMessagesSection({slackMessagesStaticText("See you")})})})});
    const auto data = slack::message(t, NodeId(0));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->node, NodeId(0));
    EXPECT_EQ(data->actor, "Ana");
    EXPECT_EQ(data->evidence, "explicit_author");
    EXPECT_EQ(data->body, "See you");
    EXPECT_EQ(data->time, "10:42 AM");
    EXPECT_EQ(data->status, std::nullopt);
    EXPECT_EQ(data->native, "message-1702-0042");
}

TEST(SlackMessage, TimeLabels) {
    struct Case {
        std::optional<std::string> label;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"10:42 AM", "10:42 AM"},
        {"Yesterday at 9:00. Open in channel", "Yesterday at 9:00"},
        // Only the first occurrence ends the label, and what is before it is kept as it stands.
        {"9:00 . Open in channel. Open in channel", "9:00 "},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<N> children{slackMessagesStaticText("Hello")};
        if (c.label) children.push_back(timestamp(*c.label));
        const auto data = read(group({}, children));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->time, c.expected) << c.label.value_or("-");
        EXPECT_EQ(data->body, "Hello");
    }
}

TEST(SlackMessage, DraftsAndEmptyGroupsAreNoMessages) {
    EXPECT_EQ(read(group({.classes = {"p-drafts_page__draft"}}, {slackMessagesSection({slackMessagesStaticText("Unsent words")})})), std::nullopt);
    EXPECT_EQ(read(group({}, {sender("Ana"), timestamp("10:42 AM")})), std::nullopt);
    EXPECT_EQ(read(group({}, {slackMessagesStaticText("  \n ")})), std::nullopt);
    // The class must be the draft class itself.
    EXPECT_EQ(bodyOf(group({.classes = {"p-drafts_page__draft_list"}}, {slackMessagesStaticText("Listed")})), "Listed");
}

TEST(SlackMessage, ActionLabelsAndTimesOutsideSections) {
    const std::vector<N> texts{slackMessagesStaticText("Ship it"), slackMessagesStaticText("Reply"), slackMessagesStaticText("Add reaction\u2026"),
                               slackMessagesStaticText("Open in channel"), slackMessagesStaticText("10:42 AM"), slackMessagesStaticText("Looks good")};
    // Without a body section the interface's labels and time labels are left out...
    EXPECT_EQ(bodyOf(group({}, texts)), "Ship it\nLooks good");
    // ...inside one they are the message's own words.
    EXPECT_EQ(bodyOf(group({}, {slackMessagesSection(texts)})), "Ship it\nReply\nAdd reaction\u2026\nOpen in channel\n10:42 AM\nLooks good");
}

TEST(SlackMessage, ControlsAndChromeStayOut) {
    const std::vector<N> parts{
        slackMessagesStaticText("Hello"),
        N("AXButton", {}, {slackMessagesStaticText("in button")}),
        N("AXCheckBox", {}, {slackMessagesStaticText("in check box")}),
        N("AXPopUpButton", {}, {slackMessagesStaticText("in pop-up")}),
        N("AXToolbar", {}, {N("AXGroup", {}, {slackMessagesStaticText("in toolbar")})}),
        N("AXGroup", {.classes = {"c-reaction"}}, {slackMessagesStaticText("12")}),
        N("AXGroup", {.identifier = "c-message_actions__container"}, {slackMessagesStaticText("in actions")}),
        N("AXGroup", {.domIdentifier = "Composer-box"}, {slackMessagesStaticText("in composer")}),
        slackMessagesStaticText("World"),
    };
    EXPECT_EQ(bodyOf(group({}, parts)), "Hello\nWorld");
    EXPECT_EQ(bodyOf(group({}, {slackMessagesSection(parts)})), "Hello\nWorld");
    // The message group itself may carry such a marker: only nodes between it and a text count.
    EXPECT_EQ(bodyOf(group({.classes = {"composer-thread-reply"}}, {slackMessagesStaticText("Reply text")})), "Reply text");
}

TEST(SlackMessage, SenderAndTimestampTextsNeverEnterTheBody) {
    const N message = group({}, {N("AXGroup", {.classes = {"c-message__sender"}}, {slackMessagesStaticText("Ana"), slackMessagesStaticText("Lee")}),
                                 N("AXGroup", {.identifier = "message-time"}, {N("AXLink", {.text = "Posted at noon"})}),
                                 slackMessagesStaticText("Hi Ana"), slackMessagesStaticText("See you Monday")});
    const auto data = read(message);
    ASSERT_TRUE(data);
    // The sender's name is read from the sender node itself, here a group without text of its own.
    EXPECT_EQ(data->actor, std::nullopt);
    EXPECT_EQ(data->time, std::nullopt);
    EXPECT_EQ(data->body, "Hi Ana\nSee you Monday");
}

TEST(SlackMessage, LinksAndRepeatedLines) {
    const N message = group({}, {slackMessagesSection({
        N("AXLink", {.text = "docs.example/plan"}, {slackMessagesStaticText("docs.example/plan")}),
        N("AXLink", {.text = "the plan"}, {slackMessagesStaticText("plan")}),
        N("AXLink", {.description = "Open"}),
        slackMessagesStaticText("a"), slackMessagesStaticText("a"), slackMessagesStaticText("b"), slackMessagesStaticText("a"),
    })});
    EXPECT_EQ(bodyOf(message), "docs.example/plan\nthe plan\nplan\nOpen\na\nb\na");
}

TEST(SlackMessage, ReadableTextOfANode) {
    struct Case {
        Attrs attrs;
        std::string expected;
    };
    const Case cases[] = {
        {{.value = "Value"}, "Value"},
        {{.title = "Title", .value = "  \n"}, "Title"},
        {{.text = "Words", .title = " "}, "Words"},
        {{.text = "Text", .title = " "}, "<none>"},
        {{.text = "Group"}, "<none>"},
        {{.text = "BUTTON", .description = "Container"}, "<none>"},
        {{.text = "Link", .description = "Described"}, "Described"},
        {{.value = "Group"}, "Group"},
        {{.title = "container"}, "container"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bodyOf(group({}, {N("AXStaticText", c.attrs)})), c.expected)
            << c.attrs.text.value_or("") << c.attrs.value.value_or("") << c.attrs.title.value_or("");
    }
}

TEST(SlackMessage, ActorFromSenderOrDirection) {
    struct Case {
        std::vector<std::string> classes;
        bool withSender;
        std::optional<std::string> actor;
        std::optional<std::string> evidence;
    };
    const Case cases[] = {
        {{"c-message_kit__message", "message-out"}, false, "[user]", "direction_state"},
        {{"message-in"}, false, "[contact]", "direction_state"},
        {{"c-message_kit__message"}, false, std::nullopt, std::nullopt},
        {{"outgoing"}, true, "Ana", "explicit_author"},
    };
    for (const Case& c : cases) {
        std::vector<N> children{slackMessagesStaticText("Hello")};
        if (c.withSender) children.insert(children.begin(), sender("Ana"));
        const auto data = read(group({.classes = c.classes}, children));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->actor, c.actor) << c.classes.back();
        EXPECT_EQ(data->evidence, c.evidence) << c.classes.back();
    }
}

TEST(SlackMessage, LongBodiesAreCutAtAScalarBoundary) {
    std::string text = "a";
    for (int i = 0; i < 30000; ++i) text += "\u00E9";
    const auto data = read(group({}, {N("AXStaticText", {.value = text})}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->body.size(), 49151u);
    EXPECT_EQ(data->body, text.substr(0, 49151));
}

}  // namespace
