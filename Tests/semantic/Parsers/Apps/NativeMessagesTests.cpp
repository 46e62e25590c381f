#include "semantic/Parsers/Apps/NativeMessages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/Apps/NativeMacParser.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

AppIdentity nativeMessagesMacApp(std::string bundle) {
    AppIdentity app;
    app.platform = semantic::Platform::macos;
    app.appID = std::move(bundle);
    app.displayName = "App";
    return app;
}

ParseOutcome nativeMessagesParseAs(NativeMacKind kind, const SemanticTree& t) {
    return runParser(NativeMacParser(kind), contextFor(nativeMessagesMacApp("com.example.app"), t), t);
}

std::string nativeMessagesMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

N nativeMessagesText(std::string value, std::vector<std::string> classes = {}) {
    return N("AXStaticText", {.value = std::move(value), .classes = std::move(classes)});
}

TEST(NativeMessages, PlausibleActor) {
    struct Case {
        std::string text;
        bool expected;
    };
    const Case cases[] = {
        {"Ann Lee", true},
        {"", true},
        {"one two three four five six seven eight nine ten", true},
        {"one two three four five six seven eight nine ten eleven", false},
        {std::string(120, 'a'), true},
        {std::string(121, 'a'), false},
        {"Ann.", false},
        {"Who?", false},
        {"Hi!", false},
        {"Ann\tLee\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(plausibleActor(c.text), c.expected) << c.text;
}

TEST(NativeMessages, NativeMessageID) {
    struct Case {
        std::vector<N> nodes;
        std::optional<std::string> expected;
    };
    std::vector<Case> cases;
    cases.push_back({{N("AXGroup", {.domIdentifier = "msg-48213"})}, "msg-48213"});
    cases.push_back({{N("AXGroup", {.identifier = "message-8", .domIdentifier = "message-7"})}, "message-7"});
    cases.push_back({{N("AXGroup", {.identifier = "message_view"}, {N("AXGroup", {.identifier = "message-row"})})}, std::nullopt});
    cases.push_back({{N("AXGroup", {.identifier = "MESSAGE_VIEW"}, {N("AXGroup", {.identifier = "Message-٣"})})}, "Message-٣"});
    cases.push_back({{N("AXGroup", {.identifier = "post-12"}, {N("AXGroup", {.identifier = "message-id"})})}, std::nullopt});
    cases.push_back({{N("AXGroup", {.identifier = "message-" + std::string(250, '1')})}, std::nullopt});
    for (const auto& c : cases) {
        const SemanticTree t = tree(c.nodes);
        EXPECT_EQ(nativeMessageID(t, NodeId(0)), c.expected);
    }
    // Only the first 256 nodes of the container are read.
    std::vector<N> filler(300, N("AXGroup"));
    filler.push_back(N("AXGroup", {.identifier = "message-1"}));
    EXPECT_EQ(nativeMessageID(tree({N("AXGroup", {}, filler)}), NodeId(0)), std::nullopt);
}

TEST(NativeMessages, ExtractMessageWithAuthorTimeAndIgnoredLabels) {
    const SemanticTree t = tree({N("AXGroup", {.domIdentifier = "message-42"},
                                   {nativeMessagesText("Ann", {"sender-name"}), nativeMessagesText("Hello there"), nativeMessagesText("10:42"), nativeMessagesText("Read")})});
    const auto message = extractMessage(t, NodeId(0), NodeId(1), std::string("[contact]"), std::string("direction_state"),
                                        false, {"Read"});
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->node, NodeId(1));
    EXPECT_EQ(message->actor, "Ann");
    EXPECT_EQ(message->evidence, "explicit_author");
    EXPECT_EQ(message->time, "10:42");
    EXPECT_EQ(message->body, "Hello there");
    EXPECT_EQ(message->status, std::nullopt);
    EXPECT_EQ(message->native, "message-42");
}

TEST(NativeMessages, ExtractMessageLeadingAuthorAndFallbacks) {
    const std::optional<std::string> contact = "[contact]";
    const std::optional<std::string> evidence = "direction_state";
    struct Case {
        std::vector<N> texts;
        bool leading;
        std::optional<std::string> actor;
        std::optional<std::string> evidence;
        std::optional<std::string> body;
        std::optional<std::string> time;
    };
    const Case cases[] = {
        {{nativeMessagesText("Ann"), nativeMessagesText("Hello")}, true, "Ann", "leading_author_label", "Hello", std::nullopt},
        {{nativeMessagesText("Ann")}, true, contact, evidence, "Ann", std::nullopt},
        {{nativeMessagesText("Ann"), nativeMessagesText("Hello")}, false, contact, evidence, "Ann\nHello", std::nullopt},
        {{nativeMessagesText("Hi"), nativeMessagesText("Hi"), nativeMessagesText("There")}, false, contact, evidence, "Hi\nThere", std::nullopt},
        {{nativeMessagesText("Hi"), nativeMessagesText("There"), nativeMessagesText("Hi")}, false, contact, evidence, "Hi\nThere\nHi", std::nullopt},
        // A time-like line after the time is a body line, but a line equal to the time goes.
        {{nativeMessagesText("Yesterday"), nativeMessagesText("Body"), nativeMessagesText("Monday"), nativeMessagesText("Yesterday")}, false, contact, evidence,
         "Body\nMonday", "Yesterday"},
        {{nativeMessagesText("Delivered"), nativeMessagesText("10:42")}, false, contact, evidence, std::nullopt, "10:42"},
        // The time marker takes a line that is no time label; a no-break space becomes a space.
        {{nativeMessagesText("about\u00A0noon", {"message-time"}), nativeMessagesText("Lunch?")}, false, contact, evidence, "Lunch?", "about noon"},
        // The actor's own name in other case leaves the front of the body.
        {{nativeMessagesText("[CONTACT]"), nativeMessagesText("Text")}, false, contact, evidence, "Text", std::nullopt},
        // A sender-marked line that is no plausible name is body text.
        {{nativeMessagesText("Sent from my phone.", {"author"}), nativeMessagesText("Ok")}, true, "", "", "", std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const SemanticTree t = tree({N("AXGroup", {}, c.texts)});
        const auto message = extractMessage(t, NodeId(0), NodeId(0), contact, evidence, c.leading, {"Delivered"});
        if (i == std::size(cases) - 1) {
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->actor, "[contact]");
            EXPECT_EQ(message->body, "Sent from my phone.\nOk");
            continue;
        }
        if (!c.body) {
            EXPECT_FALSE(message.has_value()) << i;
            continue;
        }
        ASSERT_TRUE(message.has_value()) << i;
        EXPECT_EQ(message->actor, c.actor) << i;
        EXPECT_EQ(message->evidence, c.evidence) << i;
        EXPECT_EQ(message->body, *c.body) << i;
        EXPECT_EQ(message->time, c.time) << i;
    }
}

TEST(NativeMessages, ExtractMessageReadsEveryAttributeOfTextRolesOnly) {
    const SemanticTree t = tree({N("AXGroup", {},
                                   {N("AXButton", {.title = "Title", .value = "Value", .description = "Help"}),
                                    N("AXImage", {.description = "Picture"}), N("Hyperlink", {.text = "link"})})});
    const auto message = extractMessage(t, NodeId(0), NodeId(0), std::nullopt, std::nullopt, false, {});
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->body, "Value\nTitle\nHelp\nlink");
    EXPECT_EQ(message->actor, std::nullopt);
}

// ---- Messages ----

N balloon(std::string value, float centre) {
    return N("AXTextArea", {.value = std::move(value), .identifier = "CKBalloonTextView",
                            .bounds = NodeBounds{centre - 0.1f, 0.2f, 0.2f, 0.05f}});
}

TEST(NativeChats, MessagesBalloonGeometryAndRows) {
    const SemanticTree t = tree({N(
        "AXWindow", {},
        {N("AXStaticText", {.value = "Ann Lee", .identifier = "ConversationTitle"}),
         N("AXScrollArea", {.identifier = "TranscriptCollectionView", .bounds = NodeBounds{0, 0, 1, 1}},
           {N("AXGroup", {}, {balloon("Mine", 0.6f), nativeMessagesText("Delivered")}),
            N("AXGroup", {}, {balloon("Close to the middle", 0.55f), nativeMessagesText("10:42")}),
            N("AXGroup", {}, {balloon("Theirs", 0.3f), balloon("Second of the row", 0.3f), nativeMessagesText("Row label")}),
            N("AXGroup", {}, {N("AXTextArea", {.identifier = "CKBalloonTextView"}), nativeMessagesText("Delivered"), nativeMessagesText("9:15")})})})});
    const ParseOutcome outcome = nativeMessagesParseAs(NativeMacKind::messages, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].itemKey, "messages:conversation:ann-lee");
    EXPECT_EQ(items[0].title, "Ann Lee");
    EXPECT_EQ(nativeMessagesMeta(items[0], "app"), "messages");

    struct Expected {
        std::optional<std::string> actor;
        std::string evidence;
        std::string body;
    };
    const Expected expected[] = {
        {"[user]", "bubble_geometry", "Mine"},
        {std::nullopt, "<none>", "Close to the middle"},
        {"[contact]", "bubble_geometry", "Theirs"},  // two balloons in a row: each is its own container
        {"[contact]", "bubble_geometry", "Second of the row"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(items[i + 1].actor, expected[i].actor) << i;
        EXPECT_EQ(nativeMessagesMeta(items[i + 1], "actor_evidence"), expected[i].evidence) << i;
        EXPECT_EQ(items[i + 1].body, expected[i].body) << i;
    }
    // A balloon alone in its row reads the row: its time label is the message's.
    EXPECT_EQ(nativeMessagesMeta(items[2], "raw_time_label"), "10:42");
    // The conversation's source is the first balloon.
    EXPECT_EQ(items[0].sourceNodes, std::vector<NodeId>{NodeId(4)});
}

TEST(NativeChats, MessagesWithoutTranscript) {
    const SemanticTree named = tree({N("AXWindow", {},
                                       {N("AXStaticText", {.value = "Family", .identifier = "ConversationNameText"}),
                                        N("AXGroup", {}, {balloon("Dinner at 7", 0.3f)})})});
    const ParseOutcome outcome = nativeMessagesParseAs(NativeMacKind::messages, named);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[0].title, "Family");
    EXPECT_EQ(outcome.items()[1].actor, std::nullopt);

    const SemanticTree bare = tree({N("AXWindow", {}, {N("AXGroup", {}, {balloon("Dinner", 0.3f)})})});
    EXPECT_EQ(nativeMessagesParseAs(NativeMacKind::messages, bare).outcomeCase(), ParseOutcome::Case::notHandled);
    // A title without any message is not handled either.
    const SemanticTree quiet = tree({N("AXStaticText", {.value = "Family", .identifier = "ConversationTitle"})});
    EXPECT_EQ(nativeMessagesParseAs(NativeMacKind::messages, quiet).outcomeCase(), ParseOutcome::Case::notHandled);
}

// ---- WhatsApp ----

TEST(NativeChats, WhatsAppMessageTable) {
    const auto cell = [](std::vector<std::string> classes, std::vector<N> texts) {
        return N("AXCell", {.identifier = "WAMessageBubbleTableViewCell", .classes = std::move(classes)}, std::move(texts));
    };
    const SemanticTree t = tree({N("AXWindow", {},
                                   {N("AXTable", {.identifier = "ChatMessagesTableView"},
                                      {cell({"message-out"}, {nativeMessagesText("On my way"), nativeMessagesText("Read")}),
                                       cell({}, {nativeMessagesText("Forwarded"), nativeMessagesText("See you"), nativeMessagesText("Edited")})})})});
    const ParseOutcome outcome = nativeMessagesParseAs(NativeMacKind::whatsapp, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "Whatsapp");
    EXPECT_EQ(items[0].itemKey, "whatsapp:conversation:whatsapp");
    EXPECT_EQ(items[1].actor, "[user]");
    EXPECT_EQ(nativeMessagesMeta(items[1], "actor_evidence"), "direction_state");
    EXPECT_EQ(items[1].body, "On my way");
    EXPECT_EQ(items[2].actor, std::nullopt);
    EXPECT_EQ(items[2].body, "See you");

    const SemanticTree titled = tree({N("AXWindow", {.title = "Window"},
                                        {N("AXButton", {.value = "Ann", .identifier = "NavigationBar_HeaderViewButton"}),
                                         N("AXTable", {.identifier = "ChatMessagesTableView"}, {cell({}, {nativeMessagesText("Hi")})})})});
    EXPECT_EQ(nativeMessagesParseAs(NativeMacKind::whatsapp, titled).items().at(0).title, "Ann");

    const SemanticTree noTable = tree({N("AXWindow", {}, {cell({}, {nativeMessagesText("Hi")})})});
    EXPECT_EQ(nativeMessagesParseAs(NativeMacKind::whatsapp, noTable).outcomeCase(), ParseOutcome::Case::notHandled);
}

// ---- Discord ----

TEST(NativeChats, DiscordContentListAndHeadings) {
    const SemanticTree listed = tree({N(
        "AXWindow", {.title = "#general"},
        {N("AXList", {.subrole = "AXContentList"}, {N("AXGroup", {}, {nativeMessagesText("Not an article")})}),
         N("AXList", {.subrole = "AXContentList"},
           {N("AXGroup", {.subrole = "AXDocument"}, {nativeMessagesText("Ann"), nativeMessagesText("Morning"), nativeMessagesText("10:42"), nativeMessagesText("Edited")}),
            N("AXDocumentArticle", {.classes = {"message-out"}}, {nativeMessagesText("Solo line")})})})});
    const ParseOutcome outcome = nativeMessagesParseAs(NativeMacKind::discord, listed);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].itemKey, "discord:conversation:general");
    EXPECT_EQ(items[1].actor, "Ann");
    EXPECT_EQ(nativeMessagesMeta(items[1], "actor_evidence"), "leading_author_label");
    EXPECT_EQ(items[1].body, "Morning");
    EXPECT_EQ(nativeMessagesMeta(items[1], "raw_time_label"), "10:42");
    EXPECT_EQ(items[2].actor, "[user]");
    EXPECT_EQ(items[2].body, "Solo line");

    const SemanticTree headings = tree({N("AXWindow", {},
                                          {N("AXHeading", {},
                                             {nativeMessagesText("Bob"), nativeMessagesText("Lunch?"), N("AXButton", {.title = "Reply"}),
                                              N("AXButton", {.title = "Add reaction"})})})});
    const ParseOutcome fromHeadings = nativeMessagesParseAs(NativeMacKind::discord, headings);
    ASSERT_EQ(fromHeadings.items().size(), 2u);
    EXPECT_EQ(fromHeadings.items()[0].title, "Discord");
    EXPECT_EQ(fromHeadings.items()[1].actor, "Bob");
    EXPECT_EQ(fromHeadings.items()[1].body, "Lunch?");

    const SemanticTree neither = tree({N("AXWindow", {},
                                         {N("AXGroup", {},
                                            {nativeMessagesText("Bob"), nativeMessagesText("Lunch?"), N("AXButton", {.title = "Reply"}),
                                             N("AXButton", {.title = "Add reaction"})})})});
    EXPECT_EQ(nativeMessagesParseAs(NativeMacKind::discord, neither).outcomeCase(), ParseOutcome::Case::notHandled);
}

// ---- Gemini ----

TEST(NativeChats, GeminiRowsByResponseActions) {
    const auto row = [](std::vector<N> children) {
        return N("AXRow", {.subrole = "AXTableRow"}, std::move(children));
    };
    const SemanticTree t = tree({N("AXWindow", {.title = "Gemini chat"},
                                   {N("AXTable", {},
                                      {row({nativeMessagesText("Ann Lee")}),
                                       row({nativeMessagesText("Here is a summary"), N("AXButton", {.title = "Copy response"}),
                                            nativeMessagesText("Good response")}),
                                       row({N("AXButton", {.title = "Regenerate"})}),
                                       N("AXRow", {}, {nativeMessagesText("Not a table row")})})})});
    const ParseOutcome outcome = nativeMessagesParseAs(NativeMacKind::gemini, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "Gemini chat");
    EXPECT_EQ(items[1].actor, "[user]");
    EXPECT_EQ(items[1].body, "Ann Lee");
    EXPECT_EQ(nativeMessagesMeta(items[1], "actor_evidence"), "response_action_state");
    EXPECT_EQ(items[2].actor, "Gemini");
    EXPECT_EQ(items[2].body, "Here is a summary");

    const SemanticTree noResponse = tree({row({nativeMessagesText("Question")})});
    EXPECT_EQ(nativeMessagesParseAs(NativeMacKind::gemini, noResponse).outcomeCase(), ParseOutcome::Case::notHandled);
}

}  // namespace
