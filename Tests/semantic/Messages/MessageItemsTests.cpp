#include "semantic/Messages/MessageItems.hpp"

#include "semantic/Parsing/ValidatedProjection.hpp"
#include "semantic/Support/ParserText.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace semantic {
namespace {

ParseContext captureContext() {
    ParseContext context;
    context.frameID = 9;
    context.capturedAtUnixMS = 1741168800000;  // Wednesday 5 March 2025, 10:00:00 UTC
    context.utcOffsetMinutes = 60;
    context.app.displayName = "Slack";
    return context;
}

MessageData message(std::string body, std::uint32_t node = 0) {
    MessageData data;
    data.node = NodeId(node);
    data.body = std::move(body);
    return data;
}

TEST(MessageItems, BuildsMessageItemsUnderTheConversation) {
    MessageData first = message("Morning! Shall we ship today?", 3);
    first.actor = " Ada ";
    first.evidence = " sender-label ";
    first.time = " 10:30 ";
    first.status = "read";
    first.native = "msg-12345";
    MessageData second = message("hello", 4);
    second.actor = "Ada";
    second.time = "10:30";

    const auto items = messageItems({first, second}, "slack", "general", captureContext());
    ASSERT_EQ(items.size(), 2u);

    SemanticItem expected;
    expected.localID = "message-0";
    expected.parentLocalID = "conversation";
    expected.kind = SemanticKind::message;
    expected.itemKey = "slack:message:native:ab7934743993c3d0dd1ceca10ba2a55f";
    expected.identityQuality = IdentityQuality::stable;
    expected.body = "Morning! Shall we ship today?";
    expected.actor = " Ada ";  // the message's texts reach the item untrimmed
    expected.occurredAt = "2025-03-05T10:30:00+01:00";
    expected.timestampPrecision = "minute";
    expected.status = "read";
    expected.metadata = {{"actor_evidence", " sender-label "}, {"raw_time_label", "10:30"},
                         {"time_parse_status", "parsed"},      {"time_zone", "UTC+01:00"},
                         {"message_id", "msg-12345"},           {"message_identity_quality", "native"}};
    expected.sourceNodes = {NodeId(3)};
    EXPECT_EQ(items[0], expected);

    EXPECT_EQ(items[1].localID, "message-1");
    EXPECT_EQ(items[1].itemKey, "slack:message:derived:5e4b369f79e29638963553e1a73b40da");
    EXPECT_EQ(items[1].identityQuality, IdentityQuality::derived);
    EXPECT_EQ(items[1].metadata.at("message_id"), "5e4b369f79e29638963553e1a73b40da");
    EXPECT_EQ(items[1].metadata.at("message_identity_quality"), "approximate");
    EXPECT_EQ(items[1].metadata.count("actor_evidence"), 0u);
}

TEST(MessageItems, KeepsAtMost127Messages) {
    std::vector<MessageData> messages;
    for (int i = 0; i < 200; ++i) messages.push_back(message("message " + std::to_string(i)));
    const auto items = messageItems(messages, "chat", "room", captureContext());
    ASSERT_EQ(items.size(), 127u);
    EXPECT_EQ(items.front().localID, "message-0");
    EXPECT_EQ(items.back().localID, "message-126");
    EXPECT_EQ(items.back().itemKey, "chat:message:126");
}

TEST(MessageItems, BoundsTheBodiesTogether) {
    const auto items = messageItems({message(std::string(30000, 'a')), message(std::string(30000, 'b')),
                                     message("third")},
                                    "chat", "room", captureContext());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].body->size(), 30000u);
    EXPECT_EQ(items[1].body->size(), 19152u);

    // The cut never falls inside a character: 30001 bytes leave 19151, and 3-byte characters fit 6383 times.
    std::string wide;
    for (int i = 0; i < 10000; ++i) wide += "日";
    const auto cut = messageItems({message(std::string(30001, 'a')), message(wide)}, "chat", "room", captureContext());
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].body->size(), 19149u);

    // An empty body ends the list, even with later messages.
    const auto stopped = messageItems({message("one"), message(""), message("three")}, "chat", "room",
                                      captureContext());
    EXPECT_EQ(stopped.size(), 1u);
}

TEST(MessageItems, IdenticalMessagesGetRanksThatRepeatAcrossCaptures) {
    MessageData repeated = message("ok");
    repeated.actor = "Ada";
    repeated.time = "10:30";
    const auto first = messageItems({repeated, repeated}, "chat", "room", captureContext());
    const auto again = messageItems({repeated, repeated}, "chat", "room", captureContext());
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0].itemKey, first[1].itemKey);
    EXPECT_EQ(first[0].itemKey, again[0].itemKey);
    EXPECT_EQ(first[1].itemKey, again[1].itemKey);

    // The conversation title is part of every native and derived key.
    MessageData native = message("hi");
    native.native = "msg-12345";
    const auto here = messageItems({native, repeated}, "chat", "room", captureContext());
    const auto renamed = messageItems({native, repeated}, "chat", "room 2", captureContext());
    EXPECT_NE(here[0].itemKey, renamed[0].itemKey);
    EXPECT_NE(here[1].itemKey, renamed[1].itemKey);
}

TEST(MessageIdentity, NativeIdentifiersMustNameTheMessage) {
    struct Case {
        std::optional<std::string> native;
        bool usable;
    };
    const Case cases[] = {
        {"a-b-c", false},  // three alphanumeric scalars
        {"abc", false},    // three bytes
        {"message-row", false},
        {"Cell", false},
        {"MESSAGE", false},
        {"ada@example.org", false},
        {"+4915112345678", false},
        {"line\\nbreak", false},
        {"line\\rbreak", false},
        {std::string(257, 'x'), false},
        {"   ", false},
        {std::nullopt, false},
        {"msg-12345", true},
        {"1234", true},
        {"  msg-77  ", true},
        {"ürün", true},
        {std::string(256, 'x'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.native.value_or("(absent)"));
        SemanticItem item;
        applyMessageIdentity(item, {.app = "chat", .conversationID = "room", .body = "hi", .nativeMessageID = c.native,
                                    .actorEvidence = "row", .parsePosition = 2});
        EXPECT_EQ(item.identityQuality, c.usable ? IdentityQuality::stable : IdentityQuality::derived);
        EXPECT_EQ(item.metadata.at("message_identity_quality"), c.usable ? "native" : "approximate");
        if (c.usable) {
            EXPECT_EQ(item.metadata.at("message_id"), *clean(c.native));
            EXPECT_TRUE(item.itemKey.starts_with("chat:message:native:"));
        }
    }
}

TEST(MessageIdentity, ShortMessagesWithoutEvidenceAreBoundToTheirPosition) {
    const std::string short47(47, 'x');
    SemanticItem item;
    item.itemKey = "old";
    item.metadata["message_id"] = "old";
    applyMessageIdentity(item, {.app = "chat", .conversationID = "room", .body = short47, .parsePosition = 3});
    EXPECT_EQ(item.itemKey, "chat:message:3");
    EXPECT_EQ(item.identityQuality, IdentityQuality::ephemeral);
    EXPECT_EQ(item.metadata.at("message_id"), "parse-position:3");
    EXPECT_EQ(item.metadata.at("message_identity_quality"), "parse_run");

    std::string scalars48;
    for (int i = 0; i < 48; ++i) scalars48 += "é";  // 48 scalars, 96 bytes
    applyMessageIdentity(item, {.app = "chat", .conversationID = "room", .body = scalars48, .parsePosition = 3});
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_TRUE(item.itemKey.starts_with("chat:message:derived:"));
}

TEST(MessageItems, BlankTimeLabelIsNotFoundButStillIdentifies) {
    MessageData blank = message("ok");
    blank.time = "   ";
    const auto items = messageItems({blank, message("ok")}, "chat", "room", captureContext());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].metadata.at("time_parse_status"), "not_found");
    EXPECT_EQ(items[0].metadata.count("raw_time_label"), 0u);
    EXPECT_EQ(items[0].occurredAt, std::nullopt);
    EXPECT_EQ(items[0].identityQuality, IdentityQuality::derived);
    EXPECT_EQ(items[1].identityQuality, IdentityQuality::ephemeral);
    // The blank label is part of the derived digest.
    SemanticItem withEmptyLabel;
    applyMessageIdentity(withEmptyLabel, {.app = "chat", .conversationID = "room", .body = "ok", .rawTimeLabel = ""});
    EXPECT_NE(withEmptyLabel.itemKey, items[0].itemKey);
}

TEST(MessageTimeOnItems, UnresolvedLabelsKeepTheirTextAndStatus) {
    SemanticItem item;
    item.metadata["time_zone"] = "UTC+09:00";
    applyMessageTime(item, "10:30", MessageTimeContext{1741168800000, std::nullopt, std::nullopt});
    EXPECT_EQ(item.metadata.at("time_parse_status"), "missing_context");
    EXPECT_EQ(item.metadata.at("raw_time_label"), "10:30");
    EXPECT_EQ(item.metadata.at("time_zone"), "UTC+09:00");  // left alone when the result has none
    EXPECT_EQ(item.occurredAt, std::nullopt);

    applyMessageTime(item, std::nullopt, MessageTimeContext{});
    EXPECT_EQ(item.metadata.at("time_parse_status"), "not_found");
}

// A busy conversation: 400 messages whose bodies alone stay under the body cap, but whose items as a
// whole would pass the parse's text budget. The items stop in time, and with the conversation item
// the output passes validation.
TEST(MessageItems, LongConversationStaysWithinTheOutputBudget) {
    SemanticTreeBuilder builder({.maxNodes = 5000, .maxStringBytes = 524288, .maxClasses = 20000});
    SemanticNodeInput row;
    row.role = "AXGroup";
    const NodeId root = builder.push(std::nullopt, row);
    std::vector<MessageData> messages;
    for (int i = 0; i < 400; ++i) {
        MessageData data = message("Message " + std::to_string(i) + ": " + std::string(360, 'x'),
                                   builder.push(root, row).rawValue);
        data.actor = "Participant " + std::to_string(i % 7);
        data.evidence = "sender_label";
        data.time = "10:" + std::to_string(10 + i % 50);
        data.status = "delivered";
        messages.push_back(std::move(data));
    }
    const SemanticTree tree = builder.finish();
    const std::string title = "Project launch coordination";

    const auto items = messageItems(messages, "slack", title, captureContext());
    ASSERT_FALSE(items.empty());
    EXPECT_LT(items.size(), 127u);  // the text budget, not the count, ended the list

    SemanticItem conversation;
    conversation.localID = "conversation";
    conversation.kind = SemanticKind::conversation;
    conversation.itemKey = "slack:conversation:" + keyComponent(title);
    conversation.title = title;
    conversation.metadata = {{"app", "slack"}, {"family", "conversation"}, {"surface", "content_list"}};
    conversation.sourceNodes = {root};

    std::vector<SemanticItem> output{conversation};
    output.insert(output.end(), items.begin(), items.end());
    const OutputBudget runtime{.maxItems = 256, .maxTextBytes = 65536, .maxSourceNodesPerItem = 32,
                               .maxMetadataEntriesPerItem = 32};
    const ValidatedProjection projection(output, tree, runtime);
    EXPECT_LE(projection.textBytes(), 65536);

    // One more message would not have fit the budget the list keeps.
    std::int64_t messageBytes = projection.textBytes() - ValidatedProjection::textBytes(conversation);
    EXPECT_GT(messageBytes + ValidatedProjection::textBytes(items.back()),
              parseOutputTextBudget - conversationItemAllowance - static_cast<std::int64_t>(title.size()));
}

}  // namespace
}  // namespace semantic
