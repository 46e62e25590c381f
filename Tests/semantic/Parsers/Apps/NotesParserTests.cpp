#include "semantic/Parsers/Apps/NotesParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const NotesParser notesParser;
constexpr const char* notesLowerUuid = "0b9c6a3e-1f2d-4c5b-8a7e-6d5c4b3a2f10";
constexpr const char* upperUuid = "0B9C6A3E-1F2D-4C5B-8A7E-6D5C4B3A2F10";

AppIdentity notesApp(std::optional<std::string> appID = "com.apple.Notes") {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = "Notes";
    return app;
}

std::string notesMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

ParseOutcome notesParseWindow(std::vector<N> children, const AppIdentity& app = notesApp()) {
    const SemanticTree t = tree({N("AXWindow", {.title = "Notes"}, std::move(children))});
    return runParser(notesParser, contextFor(app, t), t);
}

N textView(std::string value) { return N("AXTextArea", {.value = std::move(value), .identifier = "Note Body Text View"}); }

N scrollView(std::vector<N> areas) { return N("AXScrollArea", {.identifier = "Note Body Scroll View"}, std::move(areas)); }

N noteArea(std::optional<std::string> value, std::string identifier = std::string("Note[id=") + notesLowerUuid + "]",
           std::optional<std::string> text = std::nullopt) {
    return N("AXTextArea", {.text = std::move(text), .value = std::move(value), .identifier = std::move(identifier)});
}

TEST(NotesParser, ManifestAndApplication) {
    const ParserManifest& m = notesParser.manifest();
    EXPECT_EQ(m.id, "app.macos.notes.body");
    EXPECT_EQ(m.parserVersion, "2");
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"com.apple.Notes"});
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::document});
    EXPECT_EQ(m.priority, 110);
    // The id is compared exactly.
    for (const char* other : {"com.apple.notes", "com.apple.TextEdit"})
        EXPECT_EQ(notesParseWindow({textView("Groceries")}, notesApp(other)).outcomeCase(), ParseOutcome::Case::notHandled) << other;
    EXPECT_EQ(notesParseWindow({textView("Groceries")}, notesApp(std::nullopt)).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(NotesParser, TextViewGivesADerivedDocument) {
    const SemanticTree t = tree({N("AXWindow", {.title = "Notes"},
                                   {N("AXStaticText", {.text = " 12 December 2026 ", .identifier = "_NS:7"}),
                                    N("AXStaticText", {.text = "later", .identifier = "_NS:7"}),
                                    textView("  Groceries\nmilk\neggs\n")})});
    const ParseOutcome outcome = runParser(notesParser, contextFor(notesApp(), t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 1u);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.localID, "note");
    EXPECT_EQ(item.kind, SemanticKind::document);
    EXPECT_EQ(item.itemKey, "notes:document:groceries");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "Groceries");
    EXPECT_EQ(item.body, "Groceries\nmilk\neggs");
    EXPECT_EQ(item.metadata, (std::map<std::string, std::string>{
                                 {"app", "Notes"}, {"surface", "note_body"}, {"time_label", "12 December 2026"}}));
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(3)});
    EXPECT_EQ(item.parentLocalID, std::nullopt);

    // Only the first date node is consulted; a blank one leaves the key out.
    const ParseOutcome undated = notesParseWindow({N("AXStaticText", {.identifier = "_NS:7"}),
                                              N("AXStaticText", {.text = "later", .identifier = "_NS:7"}),
                                              textView("Groceries")});
    EXPECT_EQ(notesMeta(undated.items().front(), "time_label"), "<none>");
}

TEST(NotesParser, TitlesOfBothPaths) {
    struct Case {
        std::string text;
        std::string viewTitle;    // text-view path: the first line as it stands
        std::string scrollTitle;  // scroll-view path: markup trimmed
    };
    const Case cases[] = {
        {"## Plan **\nsteps", "## Plan **", "Plan"},
        {"\n\n   \n  Groceries \nmilk", "Groceries", "Groceries"},
        {"#*# *\nrest", "#*# *", "Notes"},
        {"# Tide # tables *", "# Tide # tables *", "Tide # tables"},
    };
    for (const Case& c : cases) {
        const ParseOutcome viewed = notesParseWindow({textView(c.text)});
        ASSERT_EQ(viewed.outcomeCase(), ParseOutcome::Case::handled) << c.text;
        EXPECT_EQ(viewed.items().front().title, c.viewTitle) << c.text;
        const ParseOutcome scrolled = notesParseWindow({scrollView({noteArea(c.text)})});
        ASSERT_EQ(scrolled.outcomeCase(), ParseOutcome::Case::handled) << c.text;
        EXPECT_EQ(scrolled.items().front().title, c.scrollTitle) << c.text;
    }
    EXPECT_EQ(notesParseWindow({textView("## Plan **")}).items().front().itemKey, "notes:document:plan");
}

TEST(NotesParser, ScrollViewGivesTheNotesOwnId) {
    const ParseOutcome first = notesParseWindow({scrollView({N("AXGroup", {}, {noteArea("Groceries\nmilk")})})});
    ASSERT_EQ(first.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = first.items().front();
    EXPECT_EQ(item.itemKey, std::string("notes:document:") + upperUuid);
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.body, "Groceries\nmilk");
    EXPECT_EQ(notesMeta(item, "identity_basis"), "native_note_id");
    EXPECT_EQ(notesMeta(item, "surface"), "note_body");
    EXPECT_EQ(notesMeta(item, "time_label"), "<none>");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(3)});
    // Renamed and edited, the note keeps its key; the id in upper case gives the same key.
    const ParseOutcome later = notesParseWindow({scrollView({noteArea("Shopping\nbread", std::string("Note[id=") + upperUuid + "]")})});
    EXPECT_EQ(later.items().front().itemKey, item.itemKey);
}

TEST(NotesParser, UnreadableNotesAreEmpty) {
    const std::string id = std::string("Note[id=") + notesLowerUuid + "]";
    struct Case {
        std::string name;
        std::vector<N> children;
    };
    const Case cases[] = {
        {"blank text view", {N("AXTextArea", {.text = "  \n ", .identifier = "Note Body Text View"})}},
        {"text view without content", {N("AXTextArea", {.identifier = "Note Body Text View"})}},
        {"no view at all", {N("AXStaticText", {.text = "Groceries"})}},
        {"two scroll views", {scrollView({noteArea("a")}), scrollView({})}},
        {"two identified areas", {scrollView({noteArea("a"), noteArea("b", std::string("Note[id=") + upperUuid + "]")})}},
        {"inner part not a UUID", {scrollView({noteArea("a", "Note[id=x-coredata://1234]")})}},
        {"UUID in braces", {scrollView({noteArea("a", std::string("Note[id={") + notesLowerUuid + "}]")})}},
        {"no closing bracket", {scrollView({noteArea("a", std::string("Note[id=") + notesLowerUuid)})}},
        {"area outside the scroll view", {scrollView({}), noteArea("a")}},
        {"area of another role", {scrollView({N("AXTextField", {.value = "a", .identifier = id})})}},
        {"blank value does not fall back to text", {scrollView({noteArea("   ", id, "words")})}},
        {"no value and no text", {scrollView({noteArea(std::nullopt)})}},
    };
    for (const Case& c : cases) EXPECT_EQ(notesParseWindow(c.children).outcomeCase(), ParseOutcome::Case::empty) << c.name;
    // Without a value, the text attribute is read.
    const ParseOutcome fromText = notesParseWindow({scrollView({noteArea(std::nullopt, id, "from text")})});
    ASSERT_EQ(fromText.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(fromText.items().front().body, "from text");
    // A text view wins over the scroll view.
    EXPECT_EQ(notesParseWindow({scrollView({noteArea("Scroll")}), textView("View")}).items().front().itemKey,
              "notes:document:view");
}

TEST(NotesParser, LongNotesStayWithinTheOutputBudget) {
    // One 60,000-byte paragraph: the body is cut at 49152 bytes and the title at 2048, so the note is
    // kept rather than refused by validation.
    const std::string paragraph(60'000, 'a');
    for (const ParseOutcome& outcome : {notesParseWindow({textView(paragraph)}), notesParseWindow({scrollView({noteArea(paragraph)})})}) {
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
        EXPECT_EQ(outcome.items().front().body->size(), 49152u);
        EXPECT_EQ(outcome.items().front().title->size(), 2048u);
    }
}

TEST(NotesParser, NoteWindowFixture) {
    CapturedWindow window = loadWindow("mac-notes-note");
    window.app.platform = semantic::Platform::linux;
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(notesParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.itemKey, "notes:document:groceries");
    EXPECT_EQ(item.title, "Groceries");
    EXPECT_EQ(item.body->rfind("Groceries\nmilk\neggs\n", 0), 0u);
    EXPECT_EQ(notesMeta(item, "time_label"), "12 December 2026 at 09:14");
}

TEST(NotesParser, Activity) {
    const auto attribution = [](const std::optional<ActivityPolicy>& policy) {
        EXPECT_TRUE(policy);
        EXPECT_EQ(policy->sourceName, std::nullopt);
        EXPECT_FALSE(policy->requiresPlayback);
        return policy->attribution.attributionCase();
    };
    using Case = ActivityPolicy::Attribution::Case;
    ActivityInput input = activityFor(notesApp(), "Notes");
    EXPECT_EQ(attribution(notesParser.activity(input)), Case::omit);
    input.documentPath = "/notes/1";
    EXPECT_EQ(attribution(notesParser.activity(input)), Case::automatic);
    input.documentPath.reset();
    input.selected = SemanticItem{};
    EXPECT_EQ(attribution(notesParser.activity(input)), Case::automatic);
    EXPECT_EQ(notesParser.activity(activityFor(notesApp("com.apple.TextEdit"), "Notes")), std::nullopt);
    EXPECT_EQ(notesParser.activityKind(notesApp(), "notes:document:x", {}), std::nullopt);
}

}  // namespace
