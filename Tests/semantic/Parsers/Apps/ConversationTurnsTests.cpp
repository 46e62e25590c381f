#include "semantic/Parsers/Apps/ConversationTurns.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "semantic/Parsers/Apps/AppReading.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

N conversationTurnsHeading(std::string text) { return N("AXHeading", {.value = std::move(text)}); }
N conversationTurnsText(std::string value) { return N("AXStaticText", {.value = std::move(value)}); }
N conversationTurnsButton(std::string label) { return N("AXButton", {.description = std::move(label)}); }

std::vector<ActorTurn> chatTurns(const SemanticTree& t, bool requireBoth = false) {
    return delimitedTurns(t, "ChatGPT", "You said", "ChatGPT said", requireBoth);
}

std::vector<std::string> bodies(const std::vector<ActorTurn>& turns) {
    std::vector<std::string> result;
    for (const auto& turn : turns) result.push_back(turn.actor + "|" + turn.body);
    return result;
}

TEST(DelimitedTurns, BodiesFromTheTextBetweenHeadings) {
    const SemanticTree t = tree({N("AXWebArea", {}, {
        conversationTurnsHeading("You said"), conversationTurnsText("Plan the trip"), conversationTurnsText("Plan the trip"), conversationTurnsButton("Copy"), conversationTurnsText("10:42"),
        conversationTurnsHeading("ChatGPT said: Sure"),
        conversationTurnsHeading("You said:"),
        conversationTurnsHeading("ChatGPT said"), conversationTurnsText("Day one: the coast\n\n  Day two: the hills  "), conversationTurnsText("Good response"),
        N("AXGroup", {}, {conversationTurnsText("Edit"), N("AXParagraph"), conversationTurnsText("Pack light")}),
    })});
    const auto turns = chatTurns(t);
    EXPECT_EQ(bodies(turns), (std::vector<std::string>{"[user]|Plan the trip", "ChatGPT|Sure",
                                                       "ChatGPT|Day one: the coast\nDay two: the hills\nPack light"}));
    EXPECT_EQ(turns.front().node, nodeWith(t, "AXHeading"));
}

TEST(DelimitedTurns, RequireBothWantsBothSpeakers) {
    const SemanticTree onlyUser = tree({N("AXWebArea", {}, {conversationTurnsHeading("You said"), conversationTurnsText("One"), conversationTurnsHeading("You said"), conversationTurnsText("Two")})});
    EXPECT_TRUE(chatTurns(onlyUser, true).empty());
    EXPECT_EQ(bodies(chatTurns(onlyUser, false)), (std::vector<std::string>{"[user]|One", "[user]|Two"}));
}

TEST(DelimitedTurns, ControlsThatEndOrSkipABody) {
    struct Case {
        std::string assistant;
        N node;
        std::string expected;  // the first turn's body
    };
    const auto composer = [](std::vector<std::string> classes) { return N("AXTextArea", {.value = "draft", .classes = std::move(classes)}); };
    const Case cases[] = {
        {"ChatGPT", conversationTurnsButton("Send"), "before"},
        {"ChatGPT", conversationTurnsButton("Stop"), "before"},
        {"ChatGPT", N("AXPopUpButton", {.description = "Add files and more"}), "before"},
        {"ChatGPT", conversationTurnsButton("Show more"), "before\nafter"},
        {"Claude", conversationTurnsButton("Show more"), "before"},
        {"ChatGPT", composer({"prompt-textarea"}), "before"},
        {"ChatGPT", composer({"notes"}), "before\nafter"},
        {"Claude", composer({"notes"}), "before"},
        {"Claude", conversationTurnsText("Claude is responding"), "before"},
        {"ChatGPT", conversationTurnsText("Claude is responding"), "before\nafter"},
        {"ChatGPT", conversationTurnsText("Chat mode"), "before"},
        {"ChatGPT", conversationTurnsText("Claude is AI and can make mistakes. Please double-check."), "before"},
        {"ChatGPT", conversationTurnsText("just now"), "before\nafter"},
    };
    for (const auto& c : cases) {
        const std::string marker = c.assistant + " said";
        const SemanticTree t = tree({N("AXWebArea", {}, {conversationTurnsHeading(marker), conversationTurnsText("before"), c.node, conversationTurnsText("after"),
                                                          conversationTurnsHeading("You said"), conversationTurnsText("next")})});
        const auto turns = delimitedTurns(t, c.assistant, "You said", marker, false);
        ASSERT_EQ(turns.size(), 2u) << c.assistant << " " << c.node.role;
        EXPECT_EQ(turns[0].body, c.expected) << c.assistant << " " << c.node.role << " " << c.expected;
    }
}

TEST(DelimitedTurns, AQueuedPromptIsNoPartOfABody) {
    const SemanticTree t = tree({N("AXWebArea", {}, {conversationTurnsHeading("ChatGPT said"), conversationTurnsText("Answer"), conversationTurnsText("Also check the tides"),
                                                      conversationTurnsButton("Steer"), conversationTurnsText("Tail")})});
    EXPECT_EQ(bodies(chatTurns(t)), (std::vector<std::string>{"ChatGPT|Answer"}));
    // The queued prompt is skipped, not an end: text after it (before the ending control) is kept.
    const SemanticTree queued = tree({N("AXWebArea", {}, {conversationTurnsHeading("ChatGPT said"), conversationTurnsText("Answer"), conversationTurnsText("Queued idea"),
                                                           conversationTurnsButton("Queued message actions"), conversationTurnsText("Tail")})});
    EXPECT_EQ(bodies(chatTurns(queued)), (std::vector<std::string>{"ChatGPT|Answer"}));
    const SemanticTree sent = tree({N("AXWebArea", {}, {conversationTurnsHeading("ChatGPT said"), conversationTurnsText("Answer"), conversationTurnsText("Kept"),
                                                         conversationTurnsButton("Share"), conversationTurnsText("Tail")})});
    EXPECT_EQ(bodies(chatTurns(sent)), (std::vector<std::string>{"ChatGPT|Answer\nKept\nTail"}));
}

TEST(DelimitedTurns, BodiesShareOneBudgetCutOnAScalar) {
    // Three turns of 20,000 bytes each in two-byte letters: the third is cut so the total is 49152.
    const std::string big(10'000 * 2, 'x');
    std::string wide;
    for (int i = 0; i < 10'000; ++i) wide += "é";
    const SemanticTree t = tree({N("AXWebArea", {}, {conversationTurnsHeading("You said"), conversationTurnsText(big), conversationTurnsHeading("ChatGPT said"), conversationTurnsText(big),
                                                      conversationTurnsHeading("You said"), conversationTurnsText("é" + wide), conversationTurnsHeading("ChatGPT said"),
                                                      conversationTurnsText("never read")})});
    const auto turns = chatTurns(t);
    ASSERT_EQ(turns.size(), 3u);
    const std::size_t total = std::accumulate(turns.begin(), turns.end(), std::size_t{0},
                                              [](std::size_t sum, const ActorTurn& turn) { return sum + turn.body.size(); });
    EXPECT_EQ(total, 49152u);
    EXPECT_EQ(turns[2].body.size(), 49152u - 40'000u);
}

TEST(DelimitedTurns, The128thTurnEndsAtTheNextHeading) {
    std::vector<N> column;
    for (int i = 0; i < 130; ++i) {
        column.push_back(conversationTurnsHeading(i % 2 == 0 ? "You said" : "ChatGPT said"));
        column.push_back(conversationTurnsText("turn " + std::to_string(i)));
    }
    const SemanticTree t = tree({N("AXWebArea", {}, column)});
    const auto turns = chatTurns(t);
    ASSERT_EQ(turns.size(), 128u);
    EXPECT_EQ(turns.back().body, "turn 127");
    EXPECT_EQ(turns.back().actor, "ChatGPT");
}

TEST(TurnProjection, ConversationThenPositionalMessages) {
    const SemanticTree t = tree({N("AXWebArea", {}, {conversationTurnsHeading("You said"), conversationTurnsText("Hi"), conversationTurnsHeading("ChatGPT said"), conversationTurnsText("Hello"),
                                                      conversationTurnsHeading("You said"), conversationTurnsText("Bye")})});
    const auto turns = chatTurns(t);
    ASSERT_EQ(turns.size(), 3u);
    const auto items = turnProjection(turns, "chatgpt", "ChatGPT", "Trip plan",
                                      {{"family", "conversation"}, {"surface", "actor_delimited_turns"}, {"app", "other"}});
    ASSERT_EQ(items.size(), 4u);
    const SemanticItem& conversation = items[0];
    EXPECT_EQ(conversation.localID, "conversation");
    EXPECT_EQ(conversation.kind, SemanticKind::conversation);
    EXPECT_EQ(conversation.itemKey, "chatgpt:conversation:" + nativeKey("Trip plan"));
    EXPECT_EQ(conversation.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(conversation.title, "Trip plan");
    EXPECT_EQ(conversation.body, std::nullopt);
    EXPECT_EQ(conversation.metadata, (std::map<std::string, std::string>{
                                         {"family", "conversation"}, {"surface", "actor_delimited_turns"}, {"app", "ChatGPT"}}));
    EXPECT_EQ(conversation.sourceNodes, std::vector<NodeId>{turns[0].node});
    for (std::size_t i = 0; i < 3; ++i) {
        const SemanticItem& message = items[i + 1];
        EXPECT_EQ(message.localID, "message-" + std::to_string(i));
        EXPECT_EQ(message.parentLocalID, "conversation");
        EXPECT_EQ(message.kind, SemanticKind::message);
        EXPECT_EQ(message.itemKey, "chatgpt:message:" + std::to_string(i));
        EXPECT_EQ(message.identityQuality, IdentityQuality::ephemeral);
        EXPECT_EQ(message.body, turns[i].body);
        EXPECT_EQ(message.actor, turns[i].actor);
        EXPECT_TRUE(message.metadata.empty());
        EXPECT_EQ(message.occurredAt, std::nullopt);
        EXPECT_EQ(message.sourceNodes, std::vector<NodeId>{turns[i].node});
    }
}

}  // namespace
