#include "semantic/Support/SemanticContextRendering.hpp"

#include <gtest/gtest.h>

#include <string>

namespace semantic {
namespace {

SemanticItem item(std::string localID, SemanticKind kind, std::optional<std::string> parent = std::nullopt) {
    SemanticItem result;
    result.localID = std::move(localID);
    result.parentLocalID = std::move(parent);
    result.kind = kind;
    result.itemKey = "key:" + result.localID;
    return result;
}

AppIdentity slackApp() {
    AppIdentity app;
    app.displayName = "  Slack \n Desktop ";
    return app;
}

TEST(SemanticContextRendering, WritesHeaderAndItemLines) {
    auto conversation = item("conversation", SemanticKind::conversation);
    conversation.title = "  #general\tchannel ";
    conversation.metadata = {{"app", "slack"}, {"family", "conversation"}, {"topic", " launch  plans "},
                             {" ", "blank key"}, {"empty", "  "}};

    auto message = item("message-0", SemanticKind::message, "conversation");
    message.actor = " [user] ";
    message.occurredAt = "2025-03-05T10:30:00+01:00";
    message.status = "read";
    message.metadata = {{"raw_time_label", "10:30"}, {"time_parse_status", "parsed"}, {"message_id", "x"},
                        {"actor_evidence", "ax"}, {"time_zone", "UTC+01:00"}, {"message_identity_quality", "native"},
                        {"surface", "list"}};
    message.body = "  hello\n\n   indented line   \r\n  \nlast ";

    auto reply = item("message-1", SemanticKind::message, "conversation");
    reply.actor = "U123";
    reply.metadata = {{"raw_time_label", "yesterday"}};
    reply.body = " one   line\tbody ";

    EXPECT_EQ(renderSemanticItemsContext(slackApp(), 42, {conversation, message, reply}),
              "Slack Desktop | frame=42\n"
              "conversation | title=#general channel | topic=launch plans\n"
              "  message | actor=user | time=2025-03-05T10:30:00+01:00 | status=read | body:\n"
              "    hello\n"
              "       indented line\n"
              "    last\n"
              "  message | actor=U123 | time_label=yesterday | body=one line body\n");

    EXPECT_EQ(renderSemanticItemsContextWithActorNames(slackApp(), -1, {reply, message},
                                                       {{"message-1", "Ada Lovelace"}, {"message-0", "[user]"}}),
              "Slack Desktop | frame=-1\n"
              "message | actor=Ada Lovelace | time_label=yesterday | body=one line body\n"
              "message | actor=user | time=2025-03-05T10:30:00+01:00 | status=read | body:\n"
              "  hello\n"
              "     indented line\n"
              "  last\n");
    EXPECT_EQ(renderSemanticItemsContext(slackApp(), 7, {}), "Slack Desktop | frame=7\n");
}

TEST(SemanticContextRendering, NestingIsCappedAndCyclesStop) {
    std::vector<SemanticItem> items{item("a", SemanticKind::document)};
    for (const char* id : {"b", "c", "d", "e", "f"})
        items.push_back(item(id, SemanticKind::task, items.back().localID));
    items.push_back(item("self", SemanticKind::page, "self"));
    items.push_back(item("x", SemanticKind::page, "y"));
    items.push_back(item("y", SemanticKind::page, "x"));
    items.push_back(item("orphan", SemanticKind::page, "missing"));
    EXPECT_EQ(renderSemanticItemsContext(slackApp(), 1, items),
              "Slack Desktop | frame=1\n"
              "document\n"
              "  task\n"
              "    task\n"
              "      task\n"
              "        task\n"
              "        task\n"
              "page\n"
              "  page\n"
              "  page\n"
              "page\n");
}

}  // namespace
}  // namespace semantic
