#include "semantic/Parsers/Apps/FamilyParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsing/ValidatedProjection.hpp"
#include "semantic/Support/FamilyManifest.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

AppIdentity familyAppWith(std::string appID, std::string displayName = "App") {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = std::move(displayName);
    return app;
}

// Catalog applications of each family, as the Linux identity mapping names them.
const AppIdentity familyTeams = familyAppWith("com.microsoft.teams2", "Microsoft Teams");
const AppIdentity discord = familyAppWith("com.hnc.Discord", "Discord");
const AppIdentity notion = familyAppWith("notion.id", "Notion");
const AppIdentity todoist = familyAppWith("com.todoist.mac.Todoist", "Todoist");
const AppIdentity fantastical = familyAppWith("com.flexibits.fantastical2.mac", "Fantastical");
const AppIdentity warp = familyAppWith("dev.warp.Warp-Stable", "Warp");
const AppIdentity unknown = familyAppWith("org.example.unknown", "Unknown");

ParseOutcome parseAs(AppFamily family, const AppIdentity& app, const SemanticTree& t) {
    return runParser(FamilyParser(family), contextFor(app, t), t);
}

std::string familyMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

TEST(FamilyParser, ManifestsOfTheSixFamilies) {
    using enum SemanticKind;
    struct Case {
        AppFamily family;
        std::string id;
        std::string version;
        std::vector<SemanticKind> kinds;
        std::int16_t priority;
    };
    const Case cases[] = {
        {AppFamily::conversation, "family.conversation", "7", {conversation, message}, 50},
        {AppFamily::mail, "family.mail", "5", {conversation, message}, 65},
        {AppFamily::document, "family.document", "3", {document}, 40},
        {AppFamily::task, "family.task", "3", {task}, 55},
        {AppFamily::calendar, "family.calendar", "2", {calendarEvent}, 55},
        {AppFamily::terminal, "family.terminal", "2", {document}, 70},
    };
    for (const auto& c : cases) {
        const FamilyParser parser(c.family);
        EXPECT_EQ(parser.family(), c.family);
        EXPECT_EQ(parser.manifest(), familyManifest(c.family, c.id, c.version, c.kinds, c.priority)) << c.id;
    }
}

TEST(FamilyParser, AnApplicationOfNoProfileIsNotHandled) {
    const SemanticTree t = tree({N("AXWindow", {.title = "Window"},
                                   {N("AXGroup", {.classes = {"message-out"}}, {N("AXStaticText", {.value = "Hi there"})}),
                                    N("AXTextArea", {.value = "A long document body"}),
                                    N("AXGroup", {.classes = {"task-item", "calendar-event"}}, {N("AXStaticText", {.value = "Task"})}),
                                    N("AXGroup", {.identifier = "save-panel"})})});
    for (AppFamily family : {AppFamily::conversation, AppFamily::mail, AppFamily::document, AppFamily::task,
                             AppFamily::calendar, AppFamily::terminal, AppFamily::editor}) {
        const FamilyParser parser(family);
        EXPECT_EQ(parseAs(family, unknown, t).outcomeCase(), ParseOutcome::Case::notHandled) << rawValue(family);
        EXPECT_EQ(parser.activityKind(unknown, "", {}), std::nullopt);
    }
    // The application of another family is no match either.
    EXPECT_EQ(parseAs(AppFamily::terminal, familyTeams, t).outcomeCase(), ParseOutcome::Case::notHandled);
}

// ---- Conversation ----

SemanticTree chatTree() {
    const auto bubble = [](Attrs attrs, std::vector<N> children) {
        return N("AXGroup", {.classes = {"message-row"}}, {N("AXGroup", std::move(attrs), std::move(children))});
    };
    return tree({N("AXWindow", {.title = "Design review"},
                   {N("AXList", {},
                      {bubble({.classes = {"message-bubble", "message-out"}},
                              {N("AXStaticText", {.value = "Shipping today?"}), N("AXStaticText", {.value = "10:42"})}),
                       bubble({.classes = {"message-bubble"}},
                              {N("AXStaticText", {.value = "You", .classes = {"author"}}),
                               N("AXStaticText", {.value = "you\nYOU\nSecond thought"})}),
                       bubble({.classes = {"message-bubble"}},
                              {N("AXStaticText", {.value = "Assistant", .classes = {"sender"}}),
                               N("AXStaticText", {.value = "Here is the plan"})}),
                       bubble({.classes = {"message-bubble"}},
                              {N("AXStaticText", {.value = "Ann", .classes = {"speaker"}}),
                               N("AXStaticText", {.value = "Ann"}), N("AXStaticText", {.value = "Yesterday"}),
                               N("AXStaticText", {.value = "Looks good\nYesterday"})}),
                       bubble({.classes = {"message-bubble", "incoming"}}, {N("AXStaticText", {.value = "Ping"})}),
                       bubble({.classes = {"message-bubble", "bot"}}, {N("AXStaticText", {.value = "Beep"})}),
                       bubble({.classes = {"message-bubble"}}, {N("AXStaticText", {.value = "No author, no direction"})}),
                       bubble({.classes = {"message-bubble", "message-out"}}, {N("AXStaticText", {.value = "10:42"})})})})});
}

TEST(FamilyConversation, BubblesInsideRowsAreTheTurns) {
    const SemanticTree t = chatTree();
    const ParseOutcome outcome = parseAs(AppFamily::conversation, familyTeams, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 7u);

    const SemanticItem& chat = items[0];
    EXPECT_EQ(chat.localID, "conversation");
    EXPECT_EQ(chat.kind, SemanticKind::conversation);
    EXPECT_EQ(chat.itemKey, "microsoftteams:conversation");
    EXPECT_EQ(chat.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(chat.title, "Design review");
    EXPECT_EQ(familyMeta(chat, "app"), "Microsoft Teams");
    EXPECT_EQ(familyMeta(chat, "family"), "conversation");
    EXPECT_EQ(chat.metadata.size(), 2u);
    // The parent of the first turn (the bubble) is its row.
    EXPECT_EQ(chat.sourceNodes, std::vector<NodeId>{NodeId(2)});

    struct Expected {
        std::string actor;
        std::string evidence;
        std::string body;
        std::optional<std::string> time;
    };
    const Expected expected[] = {
        {"[user]", "direction_state", "Shipping today?", "10:42"},
        {"[user]", "explicit_author", "You\nyou\nYOU\nSecond thought", std::nullopt},
        {"Microsoft Teams", "explicit_author", "Assistant\nHere is the plan", std::nullopt},
        {"Ann", "explicit_author", "Looks good", "Yesterday"},
        {"[contact]", "direction_state", "Ping", std::nullopt},
        {"Microsoft Teams", "direction_state", "Beep", std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SemanticItem& message = items[i + 1];
        EXPECT_EQ(message.localID, "message-" + std::to_string(i));
        EXPECT_EQ(message.parentLocalID, "conversation");
        EXPECT_EQ(message.kind, SemanticKind::message);
        EXPECT_EQ(message.actor, expected[i].actor) << i;
        EXPECT_EQ(familyMeta(message, "actor_evidence"), expected[i].evidence) << i;
        EXPECT_EQ(message.body, expected[i].body) << i;
        EXPECT_EQ(familyMeta(message, "raw_time_label"), expected[i].time.value_or("<none>")) << i;
        EXPECT_TRUE(message.itemKey.starts_with("microsoftteams:message:")) << message.itemKey;
    }
    EXPECT_EQ(items[1].sourceNodes, std::vector<NodeId>{NodeId(3)});
}

TEST(FamilyConversation, ActorLinesInOtherCaseAreRemovedFromTheStart) {
    // Only the actor's own name in another case leads the text: all such leading lines go.
    const SemanticTree t = tree({N("AXGroup", {.classes = {"chat-message"}},
                                   {N("AXStaticText", {.value = "Ann", .classes = {"author"}}),
                                    N("AXStaticText", {.value = "ANN\nann\nHi\nAnn"})})});
    const ParseOutcome outcome = parseAs(AppFamily::conversation, familyTeams, t);
    ASSERT_EQ(outcome.items().size(), 2u);
    EXPECT_EQ(outcome.items()[1].body, "Hi\nAnn");
    // The title falls back to the profile's display name when no root has one.
    EXPECT_EQ(outcome.items()[0].title, "Microsoft Teams");
    // A root turn has no parent to name as the conversation's source.
    EXPECT_TRUE(outcome.items()[0].sourceNodes.empty());
}

TEST(FamilyConversation, NothingFoundIsNotHandled) {
    const SemanticTree t = tree({N("AXWindow", {.title = "Teams"},
                                   {N("AXGroup", {.classes = {"chat-turn"}}, {N("AXStaticText", {.value = "Text without author"})}),
                                    N("AXGroup", {.classes = {"chat-turn", "outgoing"}})})});
    EXPECT_EQ(parseAs(AppFamily::conversation, familyTeams, t).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(FamilyConversation, DiscordReadsActionContainersUnderHeadings) {
    const SemanticTree t = tree({N(
        "AXWindow", {.title = "#general"},
        {N("AXList", {},
           {N("AXHeading", {},
              {N("AXStaticText", {.value = "Ann"}), N("AXStaticText", {.value = "10:42"}),
               N("AXStaticText", {.value = "Morning all\nCoffee?"}), N("AXButton", {.title = "Reply"}),
               N("AXButton", {.title = "Add reaction"})}),
            N("AXHeading", {},
              {N("AXStaticText", {.value = "Just one line"}), N("AXButton", {.title = "Reply"}),
               N("AXButton", {.title = "Add reaction"})}),
            N("AXHeading", {},
              {N("AXStaticText", {.value = "Yesterday"}), N("AXButton", {.title = "Reply"}),
               N("AXButton", {.title = "Add reaction"})}),
            N("AXGroup", {},
              {N("AXStaticText", {.value = "A group is no heading"}), N("AXButton", {.title = "Reply"}),
               N("AXButton", {.title = "Add reaction"})})})})});
    const ParseOutcome outcome = parseAs(AppFamily::conversation, discord, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].itemKey, "discord:conversation");
    EXPECT_EQ(items[1].actor, "Ann");
    EXPECT_EQ(items[1].body, "Morning all\nCoffee?");
    EXPECT_EQ(familyMeta(items[1], "raw_time_label"), "10:42");
    EXPECT_EQ(familyMeta(items[1], "actor_evidence"), "control_anchor");
    EXPECT_EQ(items[1].sourceNodes, std::vector<NodeId>{NodeId(2)});
    EXPECT_EQ(items[2].actor, "[contact]");
    EXPECT_EQ(items[2].body, "Just one line");
    EXPECT_EQ(familyMeta(items[2], "actor_evidence"), "control_anchor");

    // The same window in another chat application is not read through action containers.
    EXPECT_EQ(parseAs(AppFamily::conversation, familyTeams, t).outcomeCase(), ParseOutcome::Case::notHandled);
    // Marked turns come first in Discord too.
    const SemanticTree marked = tree({N("AXGroup", {.classes = {"chat-message", "message-out"}}, {N("AXStaticText", {.value = "Mine"})}),
                                      N("AXHeading", {},
                                        {N("AXStaticText", {.value = "Ann"}), N("AXStaticText", {.value = "Other"}),
                                         N("AXButton", {.title = "Reply"}), N("AXButton", {.title = "Add reaction"})})});
    const ParseOutcome first = parseAs(AppFamily::conversation, discord, marked);
    ASSERT_EQ(first.items().size(), 2u);
    EXPECT_EQ(first.items()[1].body, "Mine");
}

// ---- Document ----

TEST(FamilyDocument, FileDialogsAnswerEmptyOnlyForTheExactIdentifier) {
    const auto withDialog = [](std::string identifier) {
        return tree({N("AXWindow", {},
                       {N("AXTextArea", {.value = "Quarterly plan with enough text"}),
                        N("AXSheet", {.identifier = std::move(identifier)})})});
    };
    for (const char* identifier : {"open-panel", "save-panel", "GoToWindow"})
        EXPECT_EQ(parseAs(AppFamily::document, notion, withDialog(identifier)).outcomeCase(), ParseOutcome::Case::empty)
            << identifier;
    for (const char* identifier : {"Save-Panel", "save-panel-2", "gotowindow"})
        EXPECT_EQ(parseAs(AppFamily::document, notion, withDialog(identifier)).outcomeCase(),
                  ParseOutcome::Case::handled)
            << identifier;
}

TEST(FamilyDocument, MarkedCandidateOutscoresLongerText) {
    const std::string hundred(100, 'x');
    const SemanticTree t = tree({N("AXWindow", {.title = "Notion"},
                                   {N("AXTextArea", {.value = hundred}),
                                    N("AXGroup", {.value = "Ten bytes.", .description = "Roadmap", .classes = {"editor"}}),
                                    N("AXTextField", {.value = "searching the whole workspace", .classes = {"search-box"}}),
                                    N("AXButton", {.value = std::string(5000, 'b'), .classes = {"document"}})})});
    const ParseOutcome outcome = parseAs(AppFamily::document, notion, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.localID, "document");
    EXPECT_EQ(item.kind, SemanticKind::document);
    EXPECT_EQ(item.itemKey, "notion:document:roadmap");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "Roadmap");
    EXPECT_EQ(item.body, "Ten bytes.");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(2)});
    EXPECT_EQ(familyMeta(item, "app"), "Notion");
    EXPECT_EQ(familyMeta(item, "family"), "document");
}

TEST(FamilyDocument, ShortOrInaccessibleTextIsNeverChosen) {
    const std::vector<std::string> texts{"7 bytes", "Editor Not Accessible", "editor not accessible right now"};
    for (const auto& text : texts) {
        const SemanticTree t = tree({N("AXTextArea", {.value = text})});
        EXPECT_EQ(parseAs(AppFamily::document, notion, t).outcomeCase(), ParseOutcome::Case::notHandled) << text;
    }
    // Ties go to the earliest candidate.
    const SemanticTree tie = tree({N("AXGroup", {},
                                     {N("AXTextArea", {.title = "First", .value = "same size"}),
                                      N("Edit", {.title = "Second", .value = "same.size"})})});
    EXPECT_EQ(parseAs(AppFamily::document, notion, tie).items().at(0).title, "First");
}

TEST(FamilyDocument, TitleFromTheFirstOnScreenNodeWhenTheLabelIsTheRole) {
    using namespace CapturedNodeFlags;
    const SemanticTree t = tree({N("AXWindow", {.title = "Off screen"},
                                   {N("AXStaticText", {.value = "Hidden", .flags = onScreenKnown}),
                                    N("AXTextField", {.value = "hunter2 secret", .flags = onScreenKnown | onScreen | password}),
                                    N("AXStaticText", {.value = "Meeting notes", .flags = onScreenKnown | onScreen}),
                                    N("AXTextArea", {.value = "The notes of the meeting", .description = "AXTextArea"})})});
    const ParseOutcome outcome = parseAs(AppFamily::document, notion, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].title, "Meeting notes");
    EXPECT_EQ(outcome.items()[0].itemKey, "notion:document:meeting-notes");

    // No node on screen: the profile's display name.
    const SemanticTree hidden = tree({N("AXTextArea", {.value = "The notes of the meeting", .description = "AXTextArea"})});
    EXPECT_EQ(parseAs(AppFamily::document, notion, hidden).items().at(0).title, "Notion");
}

TEST(FamilyDocument, APasswordFieldIsNeverADocument) {
    using namespace CapturedNodeFlags;
    const SemanticTree t = tree({N("AXWindow", {},
                                   {N("AXTextField", {.title = "Password", .value = "correct horse battery staple",
                                                      .classes = {"editor"}, .flags = password}),
                                    N("AXTextArea", {.title = "Draft", .value = "An ordinary draft"})})});
    const ParseOutcome outcome = parseAs(AppFamily::document, notion, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items()[0].body, "An ordinary draft");

    const SemanticTree only = tree({N("AXTextField", {.value = "correct horse battery staple", .flags = password})});
    EXPECT_EQ(parseAs(AppFamily::document, notion, only).outcomeCase(), ParseOutcome::Case::notHandled);
}

// ---- Tasks and events ----

TEST(FamilyTasks, TheFirst128RowsWithGapsKept) {
    std::vector<N> rows;
    for (int i = 0; i < 200; ++i) {
        if (i == 1) rows.push_back(N("AXGroup", {.classes = {"task-row"}}));  // no title, no content
        else rows.push_back(N("AXGroup", {.classes = {"task-row"}}, {N("AXStaticText", {.value = "Task " + std::to_string(i)})}));
    }
    const SemanticTree t = tree({N("AXList", {}, rows)});
    const ParseOutcome outcome = parseAs(AppFamily::task, todoist, t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 127u);
    EXPECT_EQ(items[0].localID, "task-0");
    EXPECT_EQ(items[1].localID, "task-2");
    EXPECT_EQ(items.back().localID, "task-127");
    EXPECT_EQ(items.back().title, "Task 127");
    EXPECT_EQ(items.back().itemKey, "todoist:task:task-127");
    EXPECT_EQ(familyMeta(items[0], "family"), "task");
    EXPECT_EQ(familyMeta(items[0], "app"), "Todoist");
}

TEST(FamilyTasks, LongTitlesKeepTheFirstRowsInsideTheOutputBudget) {
    struct Case {
        AppFamily family;
        const AppIdentity& app;
        const char* marker;
    };
    const Case cases[] = {{AppFamily::task, todoist, "task-row"}, {AppFamily::calendar, fantastical, "event-row"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        // 128 rows of about 1000 bytes: twice the parse's text budget.
        std::vector<N> rows;
        for (int i = 0; i < 128; ++i) {
            rows.push_back(N("AXGroup", {.classes = {c.marker}},
                             {N("AXStaticText", {.value = "Row " + std::to_string(i) + " " + std::string(1000, 'x')})}));
        }
        const SemanticTree t = tree({N("AXList", {}, rows)});
        const FamilyParser parser(c.family);
        const ParseOutcome outcome = runParser(parser, contextFor(c.app, t), t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        const auto& items = outcome.items();
        std::int64_t bytes = 0;
        for (const SemanticItem& item : items) bytes += ValidatedProjection::textBytes(item);
        EXPECT_LE(bytes, 65536);
        EXPECT_GT(items.size(), 50u);
        EXPECT_LT(items.size(), 128u);
        EXPECT_EQ(items.front().title->substr(0, 6), "Row 0 ");
        EXPECT_EQ(items.back().title->substr(0, 4 + std::to_string(items.size() - 1).size()),
                  "Row " + std::to_string(items.size() - 1)) << "the first rows, in order";
        const ValidatedParseOutcome validated = parser.parseValidated(contextFor(c.app, t), t, runtimeOutputBudget);
        ASSERT_TRUE(validated.projection()) << "the frame is kept";
        EXPECT_EQ(validated.projection()->items().size(), items.size());
    }
}

TEST(FamilyTasks, StatusAndMetadataFromExactMarkers) {
    const std::string longName(241, 'a');
    const SemanticTree t = tree({N(
        "AXList", {},
        {N("AXGroup", {.classes = {"task-item", "done"}},
           {N("AXStaticText", {.value = "Write report", .classes = {"task-title"}}),
            N("AXStaticText", {.value = "Blocked", .classes = {"task-status"}}),
            N("AXStaticText", {.value = "Ann", .classes = {"Assignee"}}),
            N("AXStaticText", {.value = "Bob", .classes = {"task-assignee"}}),
            N("AXStaticText", {.value = "Friday", .identifier = "due-date"}),
            N("AXStaticText", {.value = "High", .classes = {"priority-badge"}})}),
         N("AXGroup", {.classes = {"task-item", "done"}},
           {N("AXStaticText", {.value = "Book flights"}), N("AXStaticText", {.value = longName, .classes = {"assignee"}}),
            N("AXStaticText", {.value = "Two\nlines", .classes = {"priority"}})}),
         N("AXGroup", {.classes = {"task-item", "is-done-soon"}},
           {N("AXStaticText", {.value = "Plain"}), N("AXStaticText", {.classes = {"status"}}),
            N("AXStaticText", {.value = "Carol", .classes = {"assignee"}}),
            N("AXStaticText", {.value = "Dave", .classes = {"assignee"}})})})});
    const ParseOutcome outcome = parseAs(AppFamily::task, todoist, t);
    ASSERT_EQ(outcome.items().size(), 3u);
    const auto& items = outcome.items();
    EXPECT_EQ(items[0].title, "Write report");
    EXPECT_EQ(items[0].status, "Blocked");
    EXPECT_EQ(familyMeta(items[0], "assignee"), "Ann");
    EXPECT_EQ(familyMeta(items[0], "due"), "Friday");
    EXPECT_EQ(familyMeta(items[0], "priority"), "<none>");

    EXPECT_EQ(items[1].title, "Book flights");
    EXPECT_EQ(items[1].status, "completed");
    EXPECT_EQ(familyMeta(items[1], "assignee"), "<none>");
    EXPECT_EQ(familyMeta(items[1], "priority"), "<none>");

    // A status node without content, and no completed marker: no status. Only the first assignee
    // node counts.
    EXPECT_EQ(items[2].status, std::nullopt);
    EXPECT_EQ(familyMeta(items[2], "assignee"), "Carol");
}

TEST(FamilyCalendar, EventsWithTheirSchedule) {
    const SemanticTree t = tree({N(
        "AXGroup", {},
        {N("AXGroup", {.description = "Monday 9:00 to 9:30", .classes = {"event-cell"}},
           {N("AXStaticText", {.value = "Standup", .classes = {"event-title"}})}),
         N("AXGroup", {.description = "Retro", .classes = {"calendar-event"}}, {N("AXStaticText", {.value = "Retro"})}),
         N("AXGroup", {.classes = {"event-item"}})})});
    const ParseOutcome outcome = parseAs(AppFamily::calendar, fantastical, t);
    // The last marked node has neither title nor content: no item.
    ASSERT_EQ(outcome.items().size(), 2u);
    const auto& items = outcome.items();
    EXPECT_EQ(items[0].localID, "event-0");
    EXPECT_EQ(items[0].kind, SemanticKind::calendarEvent);
    EXPECT_EQ(items[0].itemKey, "fantastical:event:standup");
    EXPECT_EQ(items[0].title, "Standup");
    EXPECT_EQ(familyMeta(items[0], "schedule"), "Monday 9:00 to 9:30");
    EXPECT_EQ(familyMeta(items[0], "family"), "calendar");
    EXPECT_EQ(items[1].title, "Retro");
    EXPECT_EQ(familyMeta(items[1], "schedule"), "<none>");
}

// ---- Terminal ----

TEST(FamilyTerminal, AllRootTextAsOneEphemeralItem) {
    const SemanticTree t = tree({N("AXWindow", {}, {N("AXTextArea", {.value = "$ make\nbuilding\n$ "})}),
                                 N("AXWindow", {}, {N("AXGroup")}),
                                 N("AXWindow", {}, {N("AXStaticText", {.value = "second window"})})});
    const FamilyParser parser(AppFamily::terminal);
    const ParseOutcome outcome = runParser(parser, contextFor(warp, t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items()[0];
    EXPECT_EQ(item.localID, "terminal");
    EXPECT_EQ(item.kind, SemanticKind::document);
    EXPECT_EQ(item.itemKey, "warp:terminal");
    EXPECT_EQ(item.identityQuality, IdentityQuality::ephemeral);
    EXPECT_EQ(item.title, "Warp");
    EXPECT_EQ(item.body, "$ make\nbuilding\n$\nsecond window");
    EXPECT_TRUE(item.sourceNodes.empty());

    EXPECT_EQ(parser.activityKind(warp, "", outcome.items()), ActivityKind::hidden());
    EXPECT_EQ(parser.activityKind(warp, "", {}), std::nullopt);
    EXPECT_EQ(parser.activityKind(familyTeams, "", outcome.items()), std::nullopt);
    for (AppFamily family : {AppFamily::conversation, AppFamily::mail, AppFamily::document, AppFamily::task,
                             AppFamily::calendar})
        EXPECT_EQ(FamilyParser(family).activityKind(warp, "", outcome.items()), std::nullopt) << rawValue(family);

    const SemanticTree silent = tree({N("AXWindow", {}, {N("AXGroup"), N("AXButton", {.title = "Close"})})});
    EXPECT_EQ(runParser(parser, contextFor(warp, silent), silent).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(FamilyTerminal, TheBodyKeepsToItsLimit) {
    const SemanticTree t = tree({N("AXTextArea", {.value = std::string(40000, 'a')}),
                                 N("AXTextArea", {.value = std::string(40000, 'b')})});
    const ParseOutcome outcome = parseAs(AppFamily::terminal, warp, t);
    ASSERT_EQ(outcome.items().size(), 1u);
    EXPECT_EQ(outcome.items()[0].body->size(), 49152u);
}

}  // namespace

// ---- Captured windows, one per family ----

TEST(FamilyWindows, EachFamilyReadsItsCapturedWindow) {
    struct Case {
        std::string window;
        AppFamily family;
        std::size_t items;
        std::string firstKey;
        std::string lastLocalID;
    };
    const Case cases[] = {
        {"app-team-chat", AppFamily::conversation, 61, "microsoftteams:conversation", "message-59"},
        {"app-gmail-inbox", AppFamily::mail, 51, "gmail:mail-list", "mail-row-49"},
        {"app-proton-thread", AppFamily::mail, 6, "protonmail:mail:harbour-promenade-budget", "mail-4"},
        {"app-document-editor", AppFamily::document, 1, "notion:document:promenade-plan", "document"},
        {"app-task-board", AppFamily::task, 60, "todoist:task:task-1-the-on-extend-promenade-two.", "task-59"},
        {"app-calendar-week", AppFamily::calendar, 28, "fantastical:event:standup", "event-27"},
        {"app-terminal", AppFamily::terminal, 1, "warp:terminal", "terminal"},
        // Recorded on Linux (scripts/record-window): xfce4-terminal's window as the layer reads it.
        {"linux-xfce4-terminal", AppFamily::terminal, 1, "terminal:terminal", "terminal"},
    };
    for (const auto& c : cases) {
        const CapturedWindow window = loadWindow(c.window);
        const SemanticTree t = window.tree();
        const ParseOutcome outcome = runParser(FamilyParser(c.family), window.context(t), t);
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.window;
        const auto& items = outcome.items();
        ASSERT_EQ(items.size(), c.items) << c.window;
        EXPECT_EQ(items.front().itemKey, c.firstKey) << c.window;
        EXPECT_EQ(items.back().localID, c.lastLocalID) << c.window;
    }
}

TEST(FamilyWindows, CapturedWindowDetails) {
    {
        const CapturedWindow window = loadWindow("app-team-chat");
        const SemanticTree t = window.tree();
        const auto items = FamilyParser(AppFamily::conversation).parse(window.context(t), t).items();
        ASSERT_EQ(items.size(), 61u);
        EXPECT_EQ(items[1].actor, "Ann Lee");
        EXPECT_EQ(familyMeta(items[1], "actor_evidence"), "explicit_author");
        EXPECT_EQ(familyMeta(items[1], "raw_time_label"), "9:00");
        EXPECT_EQ(items[1].body->find("Ann Lee"), std::string::npos);
        EXPECT_EQ(items[1].body->find("9:00"), std::string::npos);
        EXPECT_EQ(items[3].actor, "[user]");
        EXPECT_EQ(familyMeta(items[3], "actor_evidence"), "direction_state");
    }
    {
        const CapturedWindow window = loadWindow("app-gmail-inbox");
        const SemanticTree t = window.tree();
        const auto items = FamilyParser(AppFamily::mail).parse(window.context(t), t).items();
        ASSERT_EQ(items.size(), 51u);
        EXPECT_EQ(items[1].title, "Promenade update 1");
        EXPECT_EQ(items[1].actor, "Ann Lee");
        EXPECT_EQ(items[1].status, "unread");
        EXPECT_EQ(items[1].occurredAt, "1:00 PM");
        EXPECT_EQ(items[2].status, std::nullopt);
        EXPECT_TRUE(items[2].body.has_value());
    }
    {
        const CapturedWindow window = loadWindow("app-task-board");
        const SemanticTree t = window.tree();
        const auto items = FamilyParser(AppFamily::task).parse(window.context(t), t).items();
        ASSERT_EQ(items.size(), 60u);
        EXPECT_EQ(familyMeta(items[0], "assignee"), "Ann Lee");
        EXPECT_EQ(familyMeta(items[0], "due"), "1 Dec");
        EXPECT_EQ(familyMeta(items[0], "priority"), "P1");
        EXPECT_EQ(items[0].status, std::nullopt);
        EXPECT_EQ(items[15].status, "In progress");
        EXPECT_EQ(items[45].status, "completed");
    }
}
