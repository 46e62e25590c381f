// The mail family of the family parser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/Apps/FamilyParser.hpp"
#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const std::string nbspDash = "\u00A0-\u00A0";

AppIdentity proton() {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = "ch.protonmail.desktop";
    app.displayName = "Proton Mail";
    return app;
}

AppIdentity gmail() { return chromeApp("https://mail.google.com/mail/u/0/#inbox"); }

AppIdentity thunderbird() {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.executable = "/usr/lib/thunderbird/thunderbird";
    app.displayName = "Thunderbird";
    return app;
}

ParseOutcome parseMail(const AppIdentity& app, const SemanticTree& t) {
    return runParser(FamilyParser(AppFamily::mail), contextFor(app, t), t);
}

std::string familyMailMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

N protonHeader(std::string sender) {
    return N("AXGroup", {.classes = {"message-header"}},
             {N("AXGroup", {.classes = {"message-header-recipient-labels"}},
                {N("AXStaticText", {.value = std::move(sender)}), N("AXStaticText", {.value = "to me"})})});
}

N protonContent(std::string text) {
    return N("AXGroup", {.classes = {"message-content"}}, {N("AXStaticText", {.value = std::move(text)})});
}

// ---- Proton Mail headers ----

TEST(FamilyMailProton, EachHeaderFindsItsWrappersMessage) {
    const SemanticTree t = tree({N("AXWindow", {},
                                   {N("AXHeading", {.value = "Quarterly numbers"}),
                                    N("AXGroup", {}, {protonHeader("Ann Lee"), protonContent("First body")}),
                                    N("AXGroup", {}, {protonHeader("Bob"), protonContent("Second\nbody")})})});
    const ParseOutcome outcome = parseMail(proton(), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].localID, "thread");
    EXPECT_EQ(items[0].kind, SemanticKind::conversation);
    EXPECT_EQ(items[0].itemKey, "protonmail:mail:quarterly-numbers");
    EXPECT_EQ(items[0].title, "Quarterly numbers");
    EXPECT_EQ(familyMailMeta(items[0], "surface"), "proton_message");
    EXPECT_EQ(familyMailMeta(items[0], "app"), "Proton Mail");
    EXPECT_EQ(familyMailMeta(items[0], "family"), "mail");
    EXPECT_TRUE(items[0].sourceNodes.empty());

    // Node ids: 0 window, 1 heading, 2 first wrapper (header 3..6, content 7..8), 9 second wrapper.
    EXPECT_EQ(items[1].localID, "mail-0");
    EXPECT_EQ(items[1].parentLocalID, "thread");
    EXPECT_EQ(items[1].itemKey, "protonmail:mail-message:0");
    EXPECT_EQ(items[1].identityQuality, IdentityQuality::ephemeral);
    EXPECT_EQ(items[1].actor, "Ann Lee");
    EXPECT_EQ(items[1].body, "First body");
    EXPECT_EQ(items[1].sourceNodes, std::vector<NodeId>{NodeId(2)});
    EXPECT_TRUE(items[1].metadata.empty());
    EXPECT_EQ(items[2].localID, "mail-1");
    EXPECT_EQ(items[2].actor, "Bob");
    EXPECT_EQ(items[2].body, "Second\nbody");
    EXPECT_EQ(items[2].sourceNodes, std::vector<NodeId>{NodeId(9)});
}

TEST(FamilyMailProton, LongSendersAndFarContentYieldNothing) {
    // A 300-byte sender: the header is skipped, so no reading finds anything.
    const SemanticTree longSender =
        tree({N("AXGroup", {}, {protonHeader(std::string(300, 's')), protonContent("Body")})});
    EXPECT_EQ(parseMail(proton(), longSender).outcomeCase(), ParseOutcome::Case::notHandled);

    // The header and four ancestors are tried; content that only the fifth ancestor holds is not found.
    const auto nested = [](int depth) {
        N node = protonHeader("Ann");
        for (int i = 0; i < depth; ++i) node = N("AXGroup", {}, {node});
        return tree({N("AXWindow", {}, {node, protonContent("Far away")})});
    };
    EXPECT_EQ(parseMail(proton(), nested(4)).outcomeCase(), ParseOutcome::Case::notHandled);
    const ParseOutcome near = parseMail(proton(), nested(3));
    ASSERT_EQ(near.items().size(), 2u);
    EXPECT_EQ(near.items()[1].sourceNodes, std::vector<NodeId>{NodeId(0)});
    // Without a heading the thread is titled by the display name.
    EXPECT_EQ(near.items()[0].title, "Proton Mail");
}

TEST(FamilyMailProton, AWrapperServesOneHeaderOnly) {
    // Both headers share the window as their nearest level with content; the second climbs on to the
    // root, which is taken already.
    const SemanticTree t = tree({N("AXWindow", {}, {protonHeader("Ann"), protonHeader("Bob"), protonContent("Once")})});
    const ParseOutcome outcome = parseMail(proton(), t);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[1].actor, "Ann");
}

// ---- List rows ----

N row(std::string sender, std::string summary, std::optional<std::string> time, std::vector<std::string> classes = {"zA"}) {
    std::vector<N> cells{N("AXGroup", {.classes = {"yX"}}, {N("AXStaticText", {.value = std::move(sender)})}),
                         N("AXGroup", {.value = std::move(summary), .classes = {"a4W"}})};
    if (time) cells.push_back(N("AXStaticText", {.value = *time, .classes = {"xW"}}));
    return N("AXRow", {.classes = std::move(classes)}, std::move(cells));
}

TEST(FamilyMailRows, SubjectSnippetSenderTimeAndStatus) {
    const SemanticTree t = tree({N(
        "AXTable", {},
        {row("Ann", "Budget" + nbspDash + "Numbers attached" + nbspDash + "more", std::string("10:42")),
         row("Bob", "  Whole subject - no separator  ", std::nullopt, {"zA", "zE"}),
         row("Carol", nbspDash + "Only a snippet", std::nullopt),
         N("AXRow", {.classes = {"zA"}},
           {N("AXGroup", {.classes = {"yX"}}, {N("AXStaticText", {.value = "Dan"})}),
            N("AXGroup", {}, {N("AXGroup", {.value = "Deep", .classes = {"a4W"}})})}),
         row("Eve", "Not a row", std::nullopt, {"zAx"}),
         N("AXRow", {.classes = {"zA"}}, {N("AXGroup", {.value = "No sender", .classes = {"a4W"}})}),
         row("Finn", "Subject" + nbspDash, std::nullopt)})});
    const ParseOutcome outcome = parseMail(thunderbird(), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].localID, "thread-list");
    EXPECT_EQ(items[0].itemKey, "thunderbird:mail-list");
    EXPECT_EQ(items[0].title, "Thunderbird");
    EXPECT_EQ(familyMailMeta(items[0], "view"), "list");
    EXPECT_EQ(familyMailMeta(items[0], "family"), "mail");

    struct Expected {
        std::string localID;
        std::string title;
        std::optional<std::string> body;
        std::string actor;
        std::optional<std::string> time;
        std::optional<std::string> status;
    };
    // Row positions count the rows that yield nothing: Carol's row (2) begins with the separator and
    // the row without a sender cell is 3. Dan's summary cell is a grandchild and Eve's class is not
    // "zA": neither is a row.
    const Expected expected[] = {
        {"mail-row-0", "Budget", "Numbers attached", "Ann", "10:42", std::nullopt},
        {"mail-row-1", "Whole subject - no separator", std::nullopt, "Bob", std::nullopt, "unread"},
        {"mail-row-4", "Subject", std::nullopt, "Finn", std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SemanticItem& item = items[i + 1];
        EXPECT_EQ(item.localID, expected[i].localID);
        EXPECT_EQ(item.itemKey, "thunderbird:" + std::string("mail-row:") + expected[i].localID.substr(9));
        EXPECT_EQ(item.parentLocalID, "thread-list");
        EXPECT_EQ(item.kind, SemanticKind::message);
        EXPECT_EQ(item.identityQuality, IdentityQuality::ephemeral);
        EXPECT_EQ(item.title, expected[i].title);
        EXPECT_EQ(item.body, expected[i].body);
        EXPECT_EQ(item.actor, expected[i].actor);
        EXPECT_EQ(item.occurredAt, expected[i].time);
        EXPECT_EQ(item.timestampPrecision, expected[i].time ? std::optional<std::string>("minute") : std::nullopt);
        EXPECT_EQ(item.status, expected[i].status);
        EXPECT_TRUE(item.metadata.empty());
    }
}

TEST(FamilyMailRows, AtMost128Rows) {
    std::vector<N> rows;
    for (int i = 0; i < 130; ++i) rows.push_back(row("Sender " + std::to_string(i), "Subject " + std::to_string(i), "9:00"));
    const SemanticTree t = tree({N("AXTable", {}, rows)});
    const ParseOutcome outcome = parseMail(gmail(), t);
    ASSERT_EQ(outcome.items().size(), 129u);
    EXPECT_EQ(outcome.items().back().localID, "mail-row-127");
    EXPECT_EQ(outcome.items().back().itemKey, "gmail:mail-row:127");
}

// ---- Marked messages ----

N familyMailMarked(std::string sender, std::vector<std::string> lines, std::string bodyClass = "message-body") {
    std::vector<N> body;
    for (auto& line : lines) body.push_back(N("AXStaticText", {.value = std::move(line)}));
    return N("AXGroup", {.classes = {"thread-message"}},
             {N("AXStaticText", {.value = std::move(sender), .classes = {"from-name"}}),
              N("AXGroup", {.classes = {std::move(bodyClass)}}, std::move(body))});
}

TEST(FamilyMailMarked, SenderLinesLeaveTheBody) {
    const SemanticTree t = tree({N("AXWindow", {},
                                   {N("AXGroup", {.title = "Trip", .classes = {"thread-title"}}),
                                    familyMailMarked("Ann", {"Ann", "Ann", "Tickets booked", "Ann"}),
                                    familyMailMarked("Bob", {"Bob"}),
                                    N("AXGroup", {.classes = {"mail-message"}}, {N("AXStaticText", {.value = "No sender"})}),
                                    familyMailMarked("Carol", {"Carol", "Fallback text"}, "unrelated"),
                                    familyMailMarked("Dan", {"See you"})})});
    const ParseOutcome outcome = parseMail(thunderbird(), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].itemKey, "thunderbird:mail:trip");
    EXPECT_EQ(items[0].title, "Trip");
    EXPECT_EQ(familyMailMeta(items[0], "surface"), "<none>");
    EXPECT_EQ(items[1].localID, "mail-0");
    EXPECT_EQ(items[1].actor, "Ann");
    EXPECT_EQ(items[1].body, "Tickets booked\nAnn");
    // Carol's message has no body node: its own lines are read, less her name. Bob's message held
    // only his name, so the numbering goes on without a gap.
    EXPECT_EQ(items[2].localID, "mail-1");
    EXPECT_EQ(items[2].actor, "Carol");
    EXPECT_EQ(items[2].body, "Fallback text");
    EXPECT_EQ(items[3].localID, "mail-2");
    EXPECT_EQ(items[3].itemKey, "thunderbird:mail-message:2");
    EXPECT_EQ(items[3].body, "See you");
}

TEST(FamilyMailMarked, ThreadTitleFallsBackToHeadingThenDisplayName) {
    const SemanticTree heading = tree({N("AXHeading", {.value = "Weekly sync"}), familyMailMarked("Ann", {"Hello"})});
    EXPECT_EQ(parseMail(thunderbird(), heading).items().at(0).title, "Weekly sync");
    const SemanticTree bare = tree({familyMailMarked("Ann", {"Hello"})});
    EXPECT_EQ(parseMail(thunderbird(), bare).items().at(0).title, "Thunderbird");
    EXPECT_EQ(parseMail(thunderbird(), bare).items().at(0).itemKey, "thunderbird:mail:thunderbird");
}

// A thread longer than the output budget gives its first messages; the bodies share 49152 bytes.
TEST(FamilyMailBudget, ALongThreadPassesValidation) {
    const std::string chunk(5000, 'x');
    struct Case {
        std::string name;
        AppIdentity app;
        SemanticTree tree;
    };
    std::vector<N> markedMessages, protonWrappers;
    for (int i = 0; i < 30; ++i) {
        markedMessages.push_back(familyMailMarked("Sender " + std::to_string(i), {chunk}));
        protonWrappers.push_back(N("AXGroup", {}, {protonHeader("Sender " + std::to_string(i)), protonContent(chunk)}));
    }
    std::vector<Case> cases;
    cases.push_back({"marked", thunderbird(), tree({N("AXWindow", {}, markedMessages)})});
    cases.push_back({"proton", proton(), tree({N("AXWindow", {}, protonWrappers)})});
    for (const auto& c : cases) {
        const ParseOutcome outcome = parseMail(c.app, c.tree);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.name;
        const auto& items = outcome.items();
        ASSERT_EQ(items.size(), 11u) << c.name;
        std::size_t total = 0;
        for (std::size_t i = 1; i < items.size(); ++i) total += items[i].body->size();
        EXPECT_EQ(total, 49152u) << c.name;
        EXPECT_EQ(items.back().body->size(), 49152u - 9 * 5000) << c.name;
    }

    // Many short messages stop at 127, inside the item budget.
    std::vector<N> many;
    for (int i = 0; i < 300; ++i) many.push_back(familyMailMarked("S", {"Body " + std::to_string(i)}));
    const SemanticTree t = tree({N("AXWindow", {}, many)});
    const ParseOutcome outcome = parseMail(thunderbird(), t);
    ASSERT_EQ(outcome.items().size(), 128u);
    EXPECT_EQ(outcome.items().back().body, "Body 126");
}

// ---- Gmail ----

TEST(FamilyMailGmail, AnOpenMessageIsOneThreadOneMessage) {
    const SemanticTree t = tree({N("AXWebArea", {},
                                   {N("AXHeading", {.value = "Lunch plans"}),
                                    N("AXGroup", {},
                                      {N("AXStaticText", {.value = "Ann"}), N("AXStaticText", {.value = "Are we still on?"}),
                                       N("AXButton", {.title = "Reply"}), N("AXButton", {.title = "Add reaction"})})})});
    const ParseOutcome outcome = parseMail(gmail(), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].itemKey, "gmail:mail:lunch-plans");
    EXPECT_EQ(items[0].sourceNodes, std::vector<NodeId>{NodeId(2)});
    EXPECT_EQ(items[1].localID, "mail-0");
    EXPECT_EQ(items[1].itemKey, "gmail:mail-message:0");
    EXPECT_EQ(items[1].actor, std::nullopt);
    EXPECT_EQ(items[1].body, "Ann\nAre we still on?");
    EXPECT_EQ(items[1].sourceNodes, std::vector<NodeId>{NodeId(2)});

    // Another mail application does not read open messages by their actions.
    EXPECT_EQ(parseMail(thunderbird(), t).outcomeCase(), ParseOutcome::Case::notHandled);
}

N link(std::string text) { return N("AXLink", {.value = std::move(text)}); }

TEST(FamilyMailGmail, PersistedListFromLongLinks) {
    const std::string good = "Ann Lee  Quarterly numbers are in, please review before the meeting on Thursday morning";
    ASSERT_GE(good.size(), 80u);
    std::string short79;
    for (int i = 0; i < 16; ++i) short79 += "word ";
    short79.pop_back();
    ASSERT_EQ(short79.size(), 79u);
    const std::string fiveWords = std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c') +
                                  " " + std::string(13, 'd') + "\n\t" + std::string(12, 'e');
    ASSERT_EQ(fiveWords.size(), 120u);
    const auto window = [&](std::vector<std::string> chrome, int links) {
        std::vector<N> nodes;
        for (auto& text : chrome) nodes.push_back(N("AXStaticText", {.value = std::move(text)}));
        nodes.push_back(link(short79));
        nodes.push_back(link(fiveWords));
        for (int i = 0; i < links; ++i) nodes.push_back(link(good + " " + std::to_string(i)));
        return tree({N("AXWebArea", {}, nodes)});
    };

    const ParseOutcome outcome = parseMail(gmail(), window({"Compose", "Inbox", "Search mail"}, 200));
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 128u);
    EXPECT_EQ(items[0].itemKey, "gmail:mail-list:persisted");
    EXPECT_EQ(familyMailMeta(items[0], "view"), "persisted_list");
    EXPECT_EQ(items[0].title, "Gmail");
    // Node ids: 0 area, 1-3 texts, 4 and 5 the refused links, 6 the first row.
    EXPECT_EQ(items[0].sourceNodes, std::vector<NodeId>{NodeId(6)});
    EXPECT_EQ(items[1].localID, "mail-row-0");
    EXPECT_EQ(items[1].itemKey, "gmail:mail-row:persisted:0");
    EXPECT_EQ(items[1].body, good + " 0");
    EXPECT_EQ(items[1].title, std::nullopt);
    EXPECT_EQ(items[1].actor, std::nullopt);
    EXPECT_EQ(items.back().localID, "mail-row-126");

    EXPECT_EQ(parseMail(gmail(), window({"Compose", "Inbox"}, 3)).outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(parseMail(gmail(), window({"Compose", "Inbox", "Search mail"}, 0)).outcomeCase(),
              ParseOutcome::Case::notHandled);
}

TEST(FamilyMail, AnotherMailApplicationWithNothingIsNotHandled) {
    const SemanticTree t = tree({N("AXWindow", {.title = "Inbox"}, {N("AXStaticText", {.value = "Compose"})})});
    EXPECT_EQ(parseMail(thunderbird(), t).outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(parseMail(proton(), t).outcomeCase(), ParseOutcome::Case::notHandled);
}

}  // namespace
