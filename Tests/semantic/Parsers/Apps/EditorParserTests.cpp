#include "semantic/Parsers/Apps/EditorParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/FamilyManifest.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const EditorFamilyParser editor;
const ObsidianParser obsidian;

AppIdentity appWith(std::string appID, std::string name) {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = std::move(name);
    return app;
}
const AppIdentity vscode = appWith("com.microsoft.VSCode", "Visual Studio Code");
const AppIdentity notes = appWith("md.obsidian", "Obsidian");

std::string editorMeta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

N area(std::optional<std::string> label, std::optional<std::string> value) {
    return N("AXTextArea", {.value = std::move(value), .description = std::move(label)});
}
N view(std::vector<N> children) { return N("AXGroup", {.classes = {"editor-instance"}}, std::move(children)); }
N terminal(std::vector<std::string> lines) {
    std::vector<N> rows;
    for (auto& line : lines) rows.push_back(N("AXStaticText", {.value = line}));
    return N("AXGroup", {.classes = {"xterm-accessibility-tree"}}, rows);
}

ParseOutcome parseEditor(const std::vector<N>& roots, const AppIdentity& app = vscode) {
    const SemanticTree t = tree(roots);
    return runParser(editor, contextFor(app, t), t);
}

TEST(EditorFamilyParser, Manifest) {
    EXPECT_EQ(editor.manifest(), familyManifest(AppFamily::editor, "family.editor", "3", {SemanticKind::document}, 60));
}

TEST(EditorFamilyParser, ViewLabels) {
    struct Case {
        std::string label;
        std::optional<std::string> value;
        std::string title;
        std::string key;
        std::string group;
        std::string preview;
        std::string content;
    };
    const Case cases[] = {
        {"server.js, Editor Group 2, preview", "const a = 1;", "server.js (preview)", "vscode:editor:2:server.js", "2", "true",
         "<none>"},
        {"  app.py ,\tEDITOR GROUP 3", "print(x)", "app.py", "vscode:editor:3:app.py", "3", "<none>", "<none>"},
        {"notes.md, Editor Group", "text", "notes.md", "vscode:editor:0:notes.md", "<none>", "<none>", "<none>"},
        {"notes.md, editor group x", "text", "notes.md", "vscode:editor:0:notes.md", "<none>", "<none>", "<none>"},
        {"main.rs, Editor Group 1, preview", "Editor is not accessible. Press Alt+F1 for options.", "main.rs (preview)",
         "vscode:editor:1:main.rs", "1", "<none>", "unavailable"},
        {"empty.txt", "  \n ", "empty.txt", "vscode:editor:0:empty.txt", "<none>", "<none>", "unavailable"},
        {"none.txt", std::nullopt, "none.txt", "vscode:editor:0:none.txt", "<none>", "<none>", "unavailable"},
    };
    for (const auto& c : cases) {
        const ParseOutcome outcome = parseEditor({N("AXWindow", {}, {view({area(c.label, c.value)})})});
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.label;
        const SemanticItem& item = outcome.items().front();
        EXPECT_EQ(item.localID, "editor-0");
        EXPECT_EQ(item.title, c.title) << c.label;
        EXPECT_EQ(item.itemKey, c.key) << c.label;
        EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
        EXPECT_EQ(editorMeta(item, "editor_group"), c.group) << c.label;
        EXPECT_EQ(editorMeta(item, "preview"), c.preview) << c.label;
        EXPECT_EQ(editorMeta(item, "content"), c.content) << c.label;
        EXPECT_EQ(item.body.has_value(), c.content == "<none>") << c.label;
        EXPECT_EQ(editorMeta(item, "family"), "vscode");
        EXPECT_EQ(editorMeta(item, "surface"), "editor");
        EXPECT_EQ(editorMeta(item, "app"), "VS Code");
    }
}

TEST(EditorFamilyParser, ChoosingTheTextArea) {
    // Two areas of equal length: the one met first walking the last child first wins.
    const SemanticTree t = tree({N("AXWindow", {}, {view({N("AXGroup", {}, {area("first.js", "abcdef")}),
                                                          N("AXGroup", {}, {area("second.js", "123456")})})})});
    const ParseOutcome equal = runParser(editor, contextFor(vscode, t), t);
    ASSERT_EQ(equal.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(equal.items().front().title, "second.js");
    EXPECT_EQ(equal.items().front().sourceNodes, (std::vector<NodeId>{NodeId(1), NodeId(5)}));

    // The longer one wins wherever it stands.
    const ParseOutcome longer = parseEditor({N("AXWindow", {}, {view({area("long.js", "a longer text"), area("short.js", "x")})})});
    EXPECT_EQ(longer.items().front().title, "long.js");

    // The view is itself the text area: one source node.
    const ParseOutcome self = parseEditor({N("AXWindow", {}, {N("AXTextArea", {.value = "let x = 1;", .description = "self.ts",
                                                                              .classes = {"editor-instance"}})})});
    ASSERT_EQ(self.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(self.items().front().sourceNodes, std::vector<NodeId>{NodeId(1)});

    // Without a label or without a text area the view yields nothing.
    EXPECT_EQ(parseEditor({N("AXWindow", {}, {view({area(std::nullopt, "code here")}), view({N("AXStaticText", {.value = "x"})})})})
                  .outcomeCase(),
              ParseOutcome::Case::notHandled);
}

TEST(EditorFamilyParser, SelectedTabOfAPersistedTree) {
    struct Case {
        std::string tab;
        std::string text;
        bool handled;
    };
    const Case cases[] = {
        {"app.py", "print(x)", true},
        {"app.py", "print x", false},
        {"app.py", "print x\nprint y", true},
        {"app.py", "x = {1};", true},
        {"app.py", "f(x)", false},  // not more than 7 characters
        {"README", "def f(x): pass", false},
        {"archive.tar.gz", "def f(x): pass", false},
        {"Untitled", "def f(x): pass", true},
        {"notes.markdownfiles", "a: b; c(d)", false},  // an extension of 13 characters
    };
    for (const auto& c : cases) {
        const ParseOutcome outcome = parseEditor({N("AXWindow", {}, {
            N("AXTabGroup", {}, {N("AXRadioButton", {.value = "other.py"}),
                                  N("AXRadioButton", {.flags = CapturedNodeFlags::selected}, {N("AXStaticText", {.value = c.tab})})}),
            N("AXTextArea", {.value = "short"}), N("AXTextArea", {.value = c.text})})});
        ASSERT_EQ(outcome.outcomeCase() == ParseOutcome::Case::handled, c.handled) << c.tab << " " << c.text;
        if (!c.handled) continue;
        const SemanticItem& item = outcome.items().front();
        EXPECT_EQ(item.itemKey, "vscode:editor:selected:" + std::string(c.tab == "Untitled" ? "untitled" : "app.py"));
        EXPECT_EQ(item.localID, "editor-0");
        EXPECT_EQ(item.title, c.tab);
        EXPECT_EQ(item.body, c.text);
        EXPECT_EQ(editorMeta(item, "family"), "editor");
        EXPECT_EQ(editorMeta(item, "surface"), "persisted_accessibility_tree");
        EXPECT_EQ(item.sourceNodes.size(), 2u);
    }

    // A selected node without a tab role is no tab; of two selected tabs the first wins.
    const ParseOutcome first = parseEditor({N("AXWindow", {}, {
        N("AXButton", {.value = "button.py", .flags = CapturedNodeFlags::selected}),
        N("AXTab", {.value = "one.py", .flags = CapturedNodeFlags::selected}),
        N("AXTab", {.value = "two.py", .flags = CapturedNodeFlags::selected}), N("AXTextArea", {.value = "x = f(1)\n"})})});
    ASSERT_EQ(first.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(first.items().front().title, "one.py");
}

TEST(EditorFamilyParser, TerminalsKeepTheirPositions) {
    const ParseOutcome outcome = parseEditor({N("AXWindow", {}, {view({area("a.js", "let a;")}), terminal({}),
                                                                 terminal({"$ npm test", "ok"})})});
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(outcome.items().size(), 2u);
    const SemanticItem& term = outcome.items()[1];
    EXPECT_EQ(term.localID, "terminal-1");
    EXPECT_EQ(term.itemKey, "vscode:terminal:1");
    EXPECT_EQ(term.identityQuality, IdentityQuality::ephemeral);
    EXPECT_EQ(term.title, "Terminal");
    EXPECT_EQ(term.body, "$ npm test\nok");
    EXPECT_EQ(editorMeta(term, "surface"), "terminal");

    EXPECT_EQ(editor.activityKind(vscode, "x", outcome.items()), ActivityKind::hidden());
    EXPECT_EQ(editor.activityKind(vscode, "x", {outcome.items()[0]}), std::nullopt);
    EXPECT_EQ(editor.activityKind(appWith("org.example.other", "Other"), "x", outcome.items()), std::nullopt);
    // A window of an application outside the family, or without views, tabs and terminals.
    EXPECT_EQ(parseEditor({N("AXWindow", {}, {view({area("a.js", "let a;")})})}, appWith("org.example.other", "Other")).outcomeCase(),
              ParseOutcome::Case::notHandled);
    EXPECT_EQ(parseEditor({N("AXWindow", {}, {N("AXStaticText", {.value = "Welcome"})})}).outcomeCase(),
              ParseOutcome::Case::notHandled);
}

TEST(EditorFamilyParser, ViewsAndTerminalsShareOneTextBudget) {
    // Two full views and a full terminal: 73,728 bytes on their own, more than a frame may carry.
    const std::string full(30'000, 'x');
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) lines.push_back(std::string(95, 'y') + std::to_string(1000 + i));
    const SemanticTree t = tree({N("AXWindow", {}, {view({area("a.js", full)}), view({area("b.js", full)}), terminal(lines)})});
    const ParseOutcome outcome = runParser(editor, contextFor(vscode, t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 2u);  // the terminal has no share left
    EXPECT_EQ(items[0].body->size(), 24576u);
    EXPECT_EQ(editorMeta(items[0], "content_status"), "<none>");
    EXPECT_EQ(items[1].body->size(), 24576u);
    EXPECT_EQ(editorMeta(items[1], "content_status"), "<none>");

    // A smaller second view leaves the terminal part of the budget, and the terminal is marked cut.
    const SemanticTree smaller = tree({N("AXWindow", {}, {view({area("a.js", full)}), view({area("b.js", "short text")}),
                                                          terminal(lines)})});
    const ParseOutcome shared = runParser(editor, contextFor(vscode, smaller), smaller);
    ASSERT_EQ(shared.items().size(), 3u);
    EXPECT_EQ(shared.items()[2].body->size(), 49152u - 24576u - 10u);
    EXPECT_EQ(editorMeta(shared.items()[2], "content_status"), "partial");
}

TEST(EditorFamilyParser, Workbench) {
    const CapturedWindow window = loadWindow("app-vscode-workbench");
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(editor, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    std::vector<std::string> keys;
    for (const auto& item : outcome.items()) keys.push_back(item.itemKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"vscode:editor:1:server.js", "vscode:editor:2:readme.md", "vscode:terminal:0",
                                              "vscode:terminal:1"}));
    EXPECT_EQ(outcome.items()[1].title, "README.md (preview)");
    EXPECT_EQ(editorMeta(outcome.items()[1], "preview"), "true");
}

ParseOutcome parseNote(const std::vector<N>& roots) {
    const SemanticTree t = tree(roots);
    return runParser(obsidian, contextFor(notes, t), t);
}

TEST(ObsidianParser, Manifest) {
    const ParserManifest& m = obsidian.manifest();
    EXPECT_EQ(m.id, "app.obsidian.active_note");
    EXPECT_EQ(m.parserVersion, "2");
    EXPECT_EQ(m.scope, ParserScope::app);
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"md.obsidian"});
    EXPECT_EQ(m.executables, (std::vector<std::string>{"Obsidian", "Obsidian.exe", "obsidian"}));
    EXPECT_TRUE(m.urlPatterns.empty());
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::document});
    EXPECT_EQ(m.priority, 110);
}

TEST(ObsidianParser, FourReadingsOfTheNote) {
    const N rendered = N("AXGroup", {.classes = {"markdown-preview-view"}}, {N("AXStaticText", {.value = "Rendered text of the note"})});
    const auto leaf = [](std::vector<N> children) {
        return N("AXGroup", {.classes = {"workspace-leaf", "mod-active"}}, std::move(children));
    };
    // A short source editor decides: not handled, even with a rendered note beside it.
    EXPECT_EQ(parseNote({N("AXWindow", {.title = "Note - Obsidian"}, {leaf({N("AXTextArea", {.value = "# Hi", .classes = {"cm-content"}}), rendered})})})
                  .outcomeCase(),
              ParseOutcome::Case::notHandled);

    struct Case {
        std::string name;
        std::vector<N> pane;
        std::string surface;
        std::string body;
    };
    const Case cases[] = {
        {"source editor", {N("AXTextArea", {.value = "# Heading\nbody", .classes = {"cm-content"}}), rendered}, "codemirror_source",
         "# Heading\nbody"},
        {"source lines",
         {N("AXGroup", {.classes = {"markdown-source-view"}},
            {N("AXGroup", {.classes = {"cm-line"}}, {N("AXStaticText", {.value = "line one"})}),
             N("AXGroup", {.classes = {"cm-line"}}, {N("AXStaticText", {.value = "line two"})})})},
         "codemirror_lines", "line one\nline two"},
        {"rendered note", {rendered}, "rendered_note", "Rendered text of the note"},
    };
    for (const auto& c : cases) {
        const ParseOutcome outcome = parseNote({N("AXWindow", {.title = "Note - Obsidian"}, {leaf(c.pane)})});
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.name;
        EXPECT_EQ(editorMeta(outcome.items().front(), "surface"), c.surface) << c.name;
        EXPECT_EQ(outcome.items().front().body, c.body) << c.name;
    }

    const std::string forty(40, 'n');
    const auto accessible = [&](std::string description) {
        return parseNote({N("AXWindow", {.title = "Note - Obsidian"},
                            {N("AXTextArea", {.value = forty, .description = std::move(description)})})});
    };
    EXPECT_EQ(accessible("Search").outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(accessible("Quick SEARCH box").outcomeCase(), ParseOutcome::Case::notHandled);
    const ParseOutcome area = accessible("Note body");
    ASSERT_EQ(area.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(editorMeta(area.items().front(), "surface"), "accessible_text_area");
    EXPECT_EQ(parseNote({N("AXWindow", {}, {N("AXTextArea", {.value = std::string(31, 'n')})})}).outcomeCase(),
              ParseOutcome::Case::notHandled);
}

TEST(ObsidianParser, TitleFromTheHeaderElseTheWindow) {
    const N source = N("AXTextArea", {.value = "Some daily text", .classes = {"cm-content"}});
    const ParseOutcome fromWindow = parseNote({N("AXWindow", {.title = "Daily note - Obsidian 1.5"}, {source})});
    ASSERT_EQ(fromWindow.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = fromWindow.items().front();
    EXPECT_EQ(item.title, "Daily note");
    EXPECT_EQ(item.itemKey, "obsidian:document:daily-note");
    EXPECT_EQ(item.localID, "document");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(editorMeta(item, "app"), "Obsidian");

    const ParseOutcome fromHeader = parseNote({N("AXWindow", {.title = "Other - Obsidian"},
                                                 {N("AXStaticText", {.value = "Tide tables", .classes = {"inline-title"}}), source})});
    EXPECT_EQ(fromHeader.items().front().title, "Tide tables");
    const ParseOutcome fallback = parseNote({N("AXGroup", {}, {source})});
    EXPECT_EQ(fallback.items().front().title, "Obsidian");

    const CapturedWindow window = loadWindow("app-obsidian-vault");
    const SemanticTree t = window.tree();
    const ParseOutcome vault = runParser(obsidian, window.context(t), t);
    ASSERT_EQ(vault.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(vault.items().front().title, "Tide tables");
    EXPECT_EQ(editorMeta(vault.items().front(), "surface"), "codemirror_source");
}

}  // namespace
