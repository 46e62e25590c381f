#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "semantic/Parsers/Apps/AppReading.hpp"
#include "semantic/Parsers/Apps/FamilyParser.hpp"
#include "semantic/Parsers/Apps/NativeMacParser.hpp"
#include "semantic/Parsers/WindowFixture.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const char* const words[] = {"harbour", "promenade", "council", "budget", "lighthouse", "winter",
                              "visitors", "trees", "hearing", "residents", "walk", "view"};

std::string sentence(std::size_t seed, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += words[(seed * 7 + i * 3) % std::size(words)];
    }
    return text + ".";
}

// Builds captured nodes in document order, like the fixture generator.
struct Nodes {
    std::vector<CapturedAccessibilityNode> list;
    std::uint8_t depth = 0;

    CapturedAccessibilityNode& add(std::string role, std::string text = {}, std::string classes = {}) {
        CapturedAccessibilityNode node;
        node.role = std::move(role);
        node.text = std::move(text);
        node.depth = depth;
        if (!classes.empty()) node.className = std::move(classes);
        list.push_back(std::move(node));
        return list.back();
    }
    CapturedAccessibilityNode& open(std::string role, std::string text = {}, std::string classes = {}) {
        auto& node = add(std::move(role), std::move(text), std::move(classes));
        ++depth;
        return node;
    }
    void close() { --depth; }
};

CapturedWindow windowOf(AppIdentity app, Nodes nodes) { return CapturedWindow{std::move(app), std::move(nodes.list)}; }

AppIdentity chrome(std::string url) {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = "com.google.Chrome";
    app.displayName = "Google Chrome";
    app.browserURL = std::move(url);
    return app;
}

AppIdentity native(std::string appID, std::string name) {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = std::move(name);
    return app;
}

// A chat channel of marked turns with author, time, text and reaction buttons, to `size` nodes.
CapturedWindow chat(std::size_t size) {
    Nodes n;
    n.open("AXWebArea", "Harbour promenade", "RootWebArea");
    n.open("AXGroup", {}, "chat-message-list");
    for (std::size_t i = 0; n.list.size() + 9 <= size; ++i) {
        n.open("AXGroup", {}, i % 5 == 2 ? "chat-message message-out" : "chat-message");
        n.add("AXStaticText", "Ann Lee", "message-author");
        n.add("AXStaticText", std::to_string(9 + i % 9) + ":" + std::to_string(10 + i % 50), "message-timestamp");
        n.open("AXGroup", {}, "message-content");
        n.add("AXStaticText", sentence(i, 14));
        n.add("AXStaticText", sentence(i + 3, 6));
        n.close();
        n.open("AXGroup", {}, "message-reactions");
        n.add("AXButton", "Like");
        n.add("AXButton", "More options");
        n.close();
        n.close();
    }
    return windowOf(chrome("https://teams.microsoft.com/v2/"), std::move(n));
}

// A mail list of "zA" rows with sender, summary and time cells, to `size` nodes.
CapturedWindow inbox(std::size_t size) {
    Nodes n;
    n.open("AXWebArea", "Inbox", "RootWebArea");
    n.add("AXButton", "Compose");
    n.open("AXTable", {}, "F cf zt");
    for (std::size_t i = 0; n.list.size() + 7 <= size; ++i) {
        n.open("AXRow", {}, i % 4 == 0 ? "zA zE" : "zA yO");
        n.add("AXCheckBox", "Select");
        n.open("AXCell", {}, "yX xY");
        n.add("AXStaticText", "Ann Lee");
        n.close();
        n.add("AXCell", "Update " + std::to_string(i) + "\u00a0-\u00a0" + sentence(i, 12), "xY a4W");
        n.add("AXCell", "1:15 PM", "xW xY");
        n.close();
    }
    return windowOf(chrome("https://mail.google.com/mail/u/0/#inbox"), std::move(n));
}

// A Proton Mail thread: message containers with header, recipient labels and content, to `size` nodes.
CapturedWindow protonThread(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Thread - Proton Mail");
    n.add("AXHeading", "Harbour promenade budget");
    for (std::size_t i = 0; n.list.size() + 10 <= size; ++i) {
        n.open("AXGroup", {}, "message-container");
        n.open("AXGroup", {}, "message-header");
        n.open("AXGroup", {}, "message-header-recipient-labels");
        n.add("AXStaticText", "Ann Lee");
        n.close();
        n.close();
        n.open("AXGroup", {}, "message-content");
        n.add("AXStaticText", sentence(i, 20));
        n.add("AXStaticText", sentence(i + 1, 20));
        n.close();
        n.open("AXGroup", {}, "message-actions");
        n.add("AXButton", "Reply");
        n.add("AXButton", "Forward");
        n.close();
        n.close();
    }
    return windowOf(native("ch.protonmail.desktop", "Proton Mail"), std::move(n));
}

// A web document editor: a sidebar of links, a search box and editable blocks, to `size` nodes.
CapturedWindow documentEditor(std::size_t size) {
    Nodes n;
    n.open("AXWebArea", "Promenade plan", "RootWebArea");
    n.add("AXTextField", "Search", "notion-search-input");
    for (std::size_t i = 0; i < 20; ++i) n.add("AXLink", "Page " + std::to_string(i));
    for (std::size_t i = 0; n.list.size() + 2 <= size; ++i) {
        auto& block = n.open("AXTextArea", {}, "notion-text-block editor");
        block.value = sentence(i, 30);
        n.add("AXStaticText", sentence(i, 30));
        n.close();
    }
    return windowOf(chrome("https://www.notion.so/harbour/Promenade-plan"), std::move(n));
}

// A task board of task rows with title, assignee, due date, priority and status, to `size` nodes.
CapturedWindow taskBoard(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Promenade - Todoist");
    for (std::size_t i = 0; n.list.size() + 8 <= size; ++i) {
        n.open("AXGroup", {}, i % 4 == 3 ? "task-list-item task-item is-done" : "task-list-item task-item");
        n.add("AXCheckBox", "Complete task");
        n.add("AXStaticText", "Task " + std::to_string(i) + ": " + sentence(i, 5), "task-content task-title");
        n.add("AXStaticText", sentence(i, 10), "task-description");
        n.add("AXStaticText", "Ann Lee", "task-assignee");
        n.add("AXStaticText", "12 Dec", "task-due-date");
        n.add("AXStaticText", "P2", "task-priority");
        n.add("AXStaticText", "Open", "task-status");
        n.close();
    }
    return windowOf(native("com.todoist.mac.Todoist", "Todoist"), std::move(n));
}

// A calendar of day columns and event cells, to `size` nodes.
CapturedWindow calendarWeek(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Fantastical");
    for (std::size_t day = 0; n.list.size() + 4 <= size; ++day) {
        n.open("AXGroup", {}, "day-column");
        n.add("AXHeading", "Day " + std::to_string(day));
        for (std::size_t e = 0; e < 8 && n.list.size() + 3 <= size; ++e) {
            auto& cell = n.open("AXGroup", {}, "event-cell");
            cell.helpText = "Day " + std::to_string(day) + ", " + std::to_string(9 + e) + ":00";
            n.add("AXStaticText", "Event " + std::to_string(day * 8 + e), "event-title");
            n.add("AXStaticText", "Room " + std::to_string(e), "event-location");
            n.close();
        }
        n.close();
    }
    return windowOf(native("com.flexibits.fantastical2.mac", "Fantastical"), std::move(n));
}

// A terminal whose output is one static text per line, to `size` nodes.
CapturedWindow terminal(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "ann@harbour: ~/promenade");
    n.open("AXGroup", {}, "terminal-output");
    for (std::size_t i = 0; n.list.size() < size; ++i) {
        std::string line = "[";
        line += std::to_string(i);
        line += "/5000] Building CXX object src/part";
        line += std::to_string(i);
        line += ".cpp.o";
        n.add("AXStaticText", std::move(line));
    }
    return windowOf(native("dev.warp.Warp-Stable", "Warp"), std::move(n));
}

AppIdentity mac(std::string bundle, std::string name) {
    AppIdentity app = native(std::move(bundle), std::move(name));
    app.platform = semantic::Platform::macos;
    return app;
}

// A Messages transcript of balloons in rows, some with a time or status label, to `size` nodes.
CapturedWindow transcript(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Messages");
    n.add("AXStaticText", "Ann Lee").automationID = "ConversationTitle";
    auto& area = n.open("AXScrollArea");
    area.automationID = "TranscriptCollectionView";
    area.bounds = NodeBounds{0.3f, 0.05f, 0.7f, 0.85f};
    for (std::size_t i = 0; n.list.size() + 3 <= size; ++i) {
        n.open("AXGroup");
        auto& balloon = n.add("AXTextArea");
        balloon.value = sentence(i, 6 + i % 10);
        balloon.automationID = "CKBalloonTextView";
        balloon.bounds = NodeBounds{i % 3 == 1 ? 0.72f : 0.32f, 0.1f, 0.25f, 0.02f};
        if (i % 2 == 0) n.add("AXStaticText", i % 4 == 0 ? "Delivered" : "Today 9:41");
        n.close();
    }
    return windowOf(mac("com.apple.MobileSMS", "Messages"), std::move(n));
}

// Mail's main viewer: a mailbox list of 40 rows and a message list grown to `size` nodes.
CapturedWindow mailboxes(std::size_t size) {
    Nodes n;
    auto& window = n.open("AXWindow", "Inbox \u2014 Work \u00b7 312 messages, 4 unread");
    window.subrole = "AXStandardWindow";
    window.automationID = "Mail.messageViewer.window.1";
    n.open("AXOutline").automationID = "MailboxesOutlineView";
    for (std::size_t i = 0; i < 40; ++i) {
        const std::string label = i == 0 ? "All Inboxes" : i == 1 ? "Work" : i == 3 ? "Flagged" : "Folder " + std::to_string(i);
        n.open("AXRow").isSelected = i == 1;
        n.open("AXCell");
        n.add("AXStaticText", label).automationID = "mailbox_title";
        n.close();
        n.close();
    }
    n.close();
    n.open("AXTable").automationID = "MessageList";
    for (std::size_t i = 0; n.list.size() + 5 <= size; ++i) {
        n.open("AXRow");
        n.add("AXStaticText", "Ann Lee");
        n.add("AXStaticText", "Promenade update " + std::to_string(i));
        n.add("AXStaticText", sentence(i, 12));
        n.add("AXStaticText", "1:15 PM");
        n.close();
    }
    return windowOf(mac("com.apple.mail", "Mail"), std::move(n));
}

void parserOn(benchmark::State& state, const SemanticParser& parser, const CapturedWindow& window) {
    const SemanticTree tree = window.tree();
    const ParseContext context = window.context(tree);
    if (parser.parse(context, tree).outcomeCase() != ParseOutcome::Case::handled) {
        state.SkipWithError("not handled");
        return;
    }
    for (auto _ : state) {
        ParseOutcome outcome = parser.parse(context, tree);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

void nativeOnFixture(benchmark::State& state, NativeMacKind kind, const char* name) {
    parserOn(state, NativeMacParser(kind), loadWindow(name));
}

void nativeOnShape(benchmark::State& state, NativeMacKind kind, CapturedWindow (*shape)(std::size_t)) {
    parserOn(state, NativeMacParser(kind), shape(static_cast<std::size_t>(state.range(0))));
}

void familyOn(benchmark::State& state, AppFamily family, const CapturedWindow& window) {
    const FamilyParser parser(family);
    const SemanticTree tree = window.tree();
    const ParseContext context = window.context(tree);
    if (parser.parse(context, tree).outcomeCase() != ParseOutcome::Case::handled) {
        state.SkipWithError("not handled");
        return;
    }
    for (auto _ : state) {
        ParseOutcome outcome = parser.parse(context, tree);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

void onFixture(benchmark::State& state, AppFamily family, const char* name) { familyOn(state, family, loadWindow(name)); }

void onShape(benchmark::State& state, AppFamily family, CapturedWindow (*shape)(std::size_t)) {
    familyOn(state, family, shape(static_cast<std::size_t>(state.range(0))));
}

// Every node marked and holding both actions: nested groups of messages, each with its buttons.
CapturedWindow markedEverywhere(std::size_t size) {
    Nodes n;
    n.open("AXGroup", {}, "message-item");
    while (n.list.size() + 4 <= size) {
        if (n.depth < 40 && n.list.size() % 7 == 0) {
            n.open("AXHeading", {}, "message-item");
            continue;
        }
        n.add("AXStaticText", "Hello", "message-item");
        n.add("AXButton", "Reply", "message-item");
        n.add("AXButton", "Add reaction", "message-item");
        if (n.depth > 1 && n.list.size() % 5 == 0) n.close();
    }
    return windowOf(native("org.example.chat", "Chat"), std::move(n));
}

void leafMarkersOnMarkedTree(benchmark::State& state) {
    const SemanticTree tree = markedEverywhere(static_cast<std::size_t>(state.range(0))).tree();
    for (auto _ : state) benchmark::DoNotOptimize(tree.leafMarkers({"message-item"}));
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

void actionContainersOnMarkedTree(benchmark::State& state) {
    const SemanticTree tree = markedEverywhere(static_cast<std::size_t>(state.range(0))).tree();
    for (auto _ : state) benchmark::DoNotOptimize(actionContainers(tree, {"Reply", "Add reaction"}, false));
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

}  // namespace

// The marker helpers where every node is marked and many hold the actions.
BENCHMARK(leafMarkersOnMarkedTree)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(actionContainersOnMarkedTree)
    ->RangeMultiplier(2)
    ->Range(625, 5000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// Each family on its captured window.
BENCHMARK_CAPTURE(onFixture, conversationTeamChat, AppFamily::conversation, "app-team-chat")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onFixture, mailGmailInbox, AppFamily::mail, "app-gmail-inbox")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onFixture, mailProtonThread, AppFamily::mail, "app-proton-thread")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onFixture, documentEditor, AppFamily::document, "app-document-editor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onFixture, taskBoard, AppFamily::task, "app-task-board")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onFixture, calendarWeek, AppFamily::calendar, "app-calendar-week")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onFixture, terminal, AppFamily::terminal, "app-terminal")->Unit(benchmark::kMicrosecond);

// The same shapes grown to the tree budget of 5,000 nodes.
#define FAMILY_SHAPE(name, family, shape)                                                        \
    BENCHMARK_CAPTURE(onShape, name, family, shape)                                             \
        ->RangeMultiplier(2)                                                                     \
        ->Range(625, 5000)                                                                       \
        ->Complexity(benchmark::oN)                                                              \
        ->Unit(benchmark::kMicrosecond)
FAMILY_SHAPE(conversation, AppFamily::conversation, chat);
FAMILY_SHAPE(mailRows, AppFamily::mail, inbox);
FAMILY_SHAPE(mailProton, AppFamily::mail, protonThread);
FAMILY_SHAPE(document, AppFamily::document, documentEditor);
FAMILY_SHAPE(task, AppFamily::task, taskBoard);
FAMILY_SHAPE(calendar, AppFamily::calendar, calendarWeek);
FAMILY_SHAPE(terminal, AppFamily::terminal, terminal);

// Each native kind on its captured window.
BENCHMARK_CAPTURE(nativeOnFixture, calendar, NativeMacKind::calendar, "mac-calendar-week")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, messages, NativeMacKind::messages, "mac-messages-transcript")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, whatsapp, NativeMacKind::whatsapp, "mac-whatsapp-chat")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, discord, NativeMacKind::discord, "mac-discord-channel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, gemini, NativeMacKind::gemini, "mac-gemini-chat")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, microsoftTodo, NativeMacKind::microsoftTodo, "mac-todo-list")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, omnifocus, NativeMacKind::omnifocus, "mac-omnifocus-outline")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, pages, NativeMacKind::pages, "mac-pages-document")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, textedit, NativeMacKind::textedit, "mac-textedit-document")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, word, NativeMacKind::word, "mac-word-document")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnFixture, mailMailboxes, NativeMacKind::mail, "mac-mail-mailboxes")->Unit(benchmark::kMicrosecond);

// A transcript and a mailbox window grown to the tree budget.
BENCHMARK_CAPTURE(nativeOnShape, messagesTranscript, NativeMacKind::messages, transcript)
    ->RangeMultiplier(2)
    ->Range(625, 5000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(nativeOnShape, mailMailboxes, NativeMacKind::mail, mailboxes)
    ->RangeMultiplier(2)
    ->Range(625, 5000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
// ---- Chat assistant parser ----

#include "semantic/Parsers/Apps/ChatGptParser.hpp"

namespace {

// A desktop chat of the chat assistant: toolbar title, then speaker turns with their text, time
// label and actions, to `size` nodes.
CapturedWindow assistantChat(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "ChatGPT");
    n.open("AXWebArea", "ChatGPT");
    n.open("AXToolbar", "Chat toolbar");
    n.open("AXGroup");
    n.add("AXStaticText", "Harbour walk plan");
    n.close();
    n.open("AXGroup");
    n.add("AXPopUpButton", "Chat actions");
    n.close();
    n.close();
    for (std::size_t i = 0; n.list.size() + 8 <= size; ++i) {
        n.open("AXGroup");
        n.add("AXHeading", i % 2 == 0 ? "You said:" : "ChatGPT said:");
        n.add("AXStaticText", sentence(i, 12));
        n.add("AXStaticText", sentence(i + 5, 9));
        n.add("AXStaticText", std::to_string(9 + i % 9) + ":" + std::to_string(10 + i % 50));
        n.open("AXGroup");
        n.add("AXButton", "Copy");
        n.add("AXButton", "Read aloud");
        n.close();
        n.close();
    }
    return windowOf(native("com.openai.chat", "ChatGPT"), std::move(n));
}

void chatgptFixture(benchmark::State& state, const char* name) { parserOn(state, ChatGptParser(), loadWindow(name)); }

void chatgptGrown(benchmark::State& state) {
    parserOn(state, ChatGptParser(), assistantChat(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK_CAPTURE(chatgptFixture, chatgptDesktop, "app-chatgpt-desktop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(chatgptFixture, chatgptChrome, "app-chatgpt-chrome")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(chatgptFixture, codexDesktop, "app-codex-desktop")->Unit(benchmark::kMicrosecond);
BENCHMARK(chatgptGrown)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// ---- Editors, notes, terminals and the agent chat ----

#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Parsers/Apps/AntigravityParser.hpp"
#include "semantic/Parsers/Apps/CindyParser.hpp"
#include "semantic/Parsers/Apps/EditorParser.hpp"
#include "semantic/Parsers/Apps/GhosttyParser.hpp"

namespace {

const std::string workbenchAddress =
    "vscode-file://vscode-app/Applications/Antigravity%20IDE.app/Contents/Resources/app/out/vs/code/electron-browser/"
    "workbench/workbench.html";

AppIdentity macApp(std::string appID, std::string name) {
    AppIdentity app = native(std::move(appID), std::move(name));
    app.platform = semantic::Platform::macos;
    return app;
}

// A workbench: explorer rows, then editor views of rendered lines and their text area, and a terminal,
// to `size` nodes.
Nodes workbenchNodes(std::size_t size, const std::string& url) {
    Nodes n;
    n.open("AXWindow", "promenade-site \u2014 server.js");
    auto& page = n.open("AXWebArea", "promenade-site \u2014 server.js");
    if (!url.empty()) page.url = url;
    n.open("AXGroup", {}, "sidebar");
    n.open("AXButton", "Explorer Section: promenade-site", "pane-header");
    n.add("AXStaticText", "promenade-site");
    n.close();
    n.open("AXOutline", "Files Explorer");
    for (std::size_t i = 0; i < size / 4; ++i) n.add("AXRow", "module" + std::to_string(i) + ".ts");
    n.close();
    n.close();
    for (std::size_t view = 0; n.list.size() + 60 <= size * 3 / 4; ++view) {
        n.open("AXGroup", {}, "editor-instance");
        std::string code;
        for (std::size_t line = 0; line < 50; ++line) {
            n.add("AXStaticText", sentence(view + line, 6), "view-line");
            code += sentence(view + line, 6) + "\n";
        }
        n.add("AXTextArea", "file" + std::to_string(view) + ".ts, Editor Group " + std::to_string(view + 1)).value = code;
        n.close();
    }
    n.open("AXGroup", {}, "xterm-accessibility-tree");
    for (std::size_t i = 0; n.list.size() < size; ++i) n.add("AXStaticText", "[" + std::to_string(i) + "] Compiling");
    return n;
}

CapturedWindow editorWorkbench(std::size_t size) {
    return windowOf(native("com.microsoft.VSCode", "Visual Studio Code"), workbenchNodes(size, {}));
}

CapturedWindow antigravityWorkbench(std::size_t size) {
    AppIdentity app = macApp("com.google.antigravity-ide", "Antigravity IDE");
    app.browserURL = workbenchAddress;
    return windowOf(std::move(app), workbenchNodes(size, workbenchAddress));
}

// A vault: file list, then the active pane's source lines, to `size` nodes.
CapturedWindow obsidianVault(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Tide tables - harbour - Obsidian 1.5.12");
    for (std::size_t i = 0; i < size / 2; ++i) n.add("AXStaticText", "Note " + std::to_string(i), "nav-file-title-content");
    n.open("AXGroup", {}, "workspace-leaf mod-active");
    n.open("AXGroup", {}, "markdown-source-view");
    for (std::size_t i = 0; n.list.size() < size; ++i) n.add("AXStaticText", sentence(i, 10), "cm-line");
    return windowOf(native("md.obsidian", "Obsidian"), std::move(n));
}

// A terminal window whose tree holds many split surfaces, the last one focused, to `size` nodes.
CapturedWindow ghosttySplits(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "vim server.js");
    for (std::size_t i = 0; n.list.size() < size; ++i) {
        auto& surface = n.add("AXTextArea");
        surface.helpText = "Terminal content area";
        surface.value = sentence(i, 8);
        if (n.list.size() == size) surface.isFocused = true;
    }
    return windowOf(macApp("com.mitchellh.ghostty", "Ghostty"), std::move(n));
}

// An agent chat of turns with time label, text and actions, to `size` nodes.
CapturedWindow cindyChat(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Cindy");
    n.open("AXWebArea", "Cindy").url =
        "file:///Applications/Cindy.app/Contents/Resources/app.asar/.vite/renderer/main_window/index.html"
        "#/cc-agent/0b9c6a3e-1f2d-4c5b-8a7e-6d5c4b3a2f10";
    n.open("AXGroup", {}, "AXLandmarkMain");
    n.open("AXGroup", {}, "AXSectionHeader");
    n.add("AXStaticText", "Tide table importer");
    n.close();
    n.open("AXGroup").helpText = "Chat file drop area";
    for (std::size_t i = 0; n.list.size() + 8 <= size; ++i) {
        n.open("AXGroup", {}, "scroll-mt-20");
        n.open("AXGroup", {}, "AXTimeGroup");
        n.add("AXStaticText", std::to_string(9 + i % 9) + ":" + std::to_string(10 + i % 50));
        n.close();
        n.add("AXStaticText", sentence(i, 14));
        n.add("AXStaticText", sentence(i + 3, 8));
        n.open("AXButton", "Copy");
        n.add("AXStaticText", "Copy");
        n.close();
        n.close();
    }
    return windowOf(macApp("com.xd.cindy", "Cindy"), std::move(n));
}

const EditorFamilyParser editorParser;
const AntigravityParser antigravityParser;
const ObsidianParser obsidianParser;
const GhosttyParser ghosttyParser;
const CindyParser cindyParser;

void fixtureOf(benchmark::State& state, const SemanticParser* parser, const char* name) {
    parserOn(state, *parser, loadWindow(name));
}

void grownOf(benchmark::State& state, const SemanticParser* parser, CapturedWindow (*shape)(std::size_t)) {
    parserOn(state, *parser, shape(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

// ---- The Slack desktop client ----

#include "semantic/Parsers/Apps/SlackParser.hpp"

namespace {

// A Slack channel in the client's web area: one content list of message groups with sender,
// timestamp, a rich-text section holding a line and a link, reactions and the message actions, to
// `size` nodes.
CapturedWindow slackChannel(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "general (Channel) - Acme - Slack");
    n.open("AXWebArea", "Slack", "RootWebArea").url = "https://app.slack.com/client/T012AB3CD/C034CD5EF";
    n.open("AXList", "general (channel)", "c-virtual_list__scroll_container").subrole = "AXContentList";
    for (std::size_t i = 0; n.list.size() + 14 <= size; ++i) {
        auto& group = n.open("AXGroup", {}, "c-message_kit__background c-message_kit__message");
        group.subrole = "AXDocument";
        group.domIdentifier = "message-list_" + std::to_string(1765580000 + i) + ".000100";
        n.add("AXButton", "Ann Lee", "c-message__sender_button");
        n.add("AXLink", std::to_string(9 + i % 3) + ":" + std::to_string(10 + i % 50) + " AM", "c-link c-timestamp");
        n.open("AXGroup", {}, "c-message_kit__blocks");
        n.open("AXGroup", {}, "p-rich_text_section");
        n.add("AXStaticText", sentence(i, 14));
        n.open("AXLink", "harbour.example/plan", "c-link");
        n.add("AXStaticText", "harbour.example/plan");
        n.close();
        n.close();
        n.close();
        n.open("AXGroup", {}, "c-reaction_bar");
        n.add("AXButton", "3 reactions, react with thumbs up emoji", "c-reaction");
        n.close();
        n.open("AXToolbar", "Message actions", "c-message_actions__container");
        n.add("AXButton", "React");
        n.add("AXButton", "Reply in thread");
        n.add("AXButton", "More actions");
        n.close();
        n.close();
    }
    return windowOf(native("com.tinyspeck.slackmacgap", "Slack"), std::move(n));
}

void slackOnFixture(benchmark::State& state, const char* name) { parserOn(state, SlackParser(), loadWindow(name)); }

void slackOnShape(benchmark::State& state) {
    parserOn(state, SlackParser(), slackChannel(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK_CAPTURE(fixtureOf, vscodeWorkbench, &editorParser, "app-vscode-workbench")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fixtureOf, antigravityWorkbench, &antigravityParser, "app-antigravity-workbench")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fixtureOf, obsidianVault, &obsidianParser, "app-obsidian-vault")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fixtureOf, ghosttySplits, &ghosttyParser, "app-ghostty-splits")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fixtureOf, cindyChat, &cindyParser, "app-cindy-chat")->Unit(benchmark::kMicrosecond);

#define GROWN(name, parser, shape)                                                                  \
    BENCHMARK_CAPTURE(grownOf, name, parser, shape)                                                 \
        ->RangeMultiplier(2)                                                                        \
        ->Range(625, 5000)                                                                          \
        ->Complexity(benchmark::oN)                                                                 \
        ->Unit(benchmark::kMicrosecond)
GROWN(editorWorkbench, &editorParser, editorWorkbench);
GROWN(antigravityWorkbench, &antigravityParser, antigravityWorkbench);
GROWN(obsidianVault, &obsidianParser, obsidianVault);
GROWN(ghosttySplits, &ghosttyParser, ghosttySplits);
GROWN(cindyChat, &cindyParser, cindyChat);
// The captured channel (about 1,000 nodes, 40 messages), canvas, Activity view and huddle thread.
BENCHMARK_CAPTURE(slackOnFixture, channel, "app-slack-channel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(slackOnFixture, canvas, "app-slack-canvas")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(slackOnFixture, activity, "app-slack-activity")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(slackOnFixture, huddle, "app-slack-huddle")->Unit(benchmark::kMicrosecond);
// A channel grown to the tree budget of 5,000 nodes.
BENCHMARK(slackOnShape)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// ---- Claude parser and the coding agent window of the conversation family ----

#include "semantic/Parsers/Apps/ClaudeParser.hpp"

namespace {

// A Claude conversation of marked containers, each answer with a code block, to `size` nodes.
CapturedWindow claudeConversation(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Claude");
    n.open("AXWebArea", "Harbour tide table parser");
    for (std::size_t i = 0; n.list.size() + 12 <= size; ++i) {
        const bool user = i % 2 == 0;
        n.open("AXGroup", {}, user ? "group font-user-message" : "group font-claude-response");
        n.add("AXStaticText", sentence(i, user ? 10 : 24));
        if (!user) {
            n.open("AXGroup", {}, "code-block");
            for (std::size_t line = 0; line < 4; ++line) n.add("AXStaticText", "const tide = read(" + std::to_string(line) + ");");
            n.close();
            n.add("AXButton", "Copy");
            n.add("AXButton", "Retry");
        }
        n.close();
    }
    return windowOf(native("com.anthropic.claudefordesktop", "Claude"), std::move(n));
}

// The coding agent window: sidebar chats, the chat title and its actions, agent steps, the choices
// and the composer, to `size` nodes.
CapturedWindow codexAgent(std::size_t size) {
    Nodes n;
    n.open("AXWindow", "Codex");
    n.open("AXWebArea", "Codex");
    n.open("AXGroup", {}, "app-shell-sidebar");
    for (std::size_t i = 0; i < size / 10; ++i) n.add("AXButton", sentence(i, 3), "sidebar-item");
    n.close();
    n.open("AXGroup", {}, "main");
    n.add("AXHeading", "Fix the build");
    n.add("AXPopUpButton", "Chat actions");
    for (std::size_t i = 0; n.list.size() + 14 <= size; ++i) {
        n.open("AXGroup", {}, "agent-step");
        n.add("AXStaticText", sentence(i, 16));
        n.add("AXStaticText", sentence(i + 3, 6));
        n.close();
    }
    n.add("AXStaticText", "Select a local environment");
    n.add("AXStaticText", "Default");
    n.add("AXPopUpButton", "Change project: promenade-site");
    n.add("AXTextArea", "Then run the linter");
    n.add("AXButton", "Steer");
    n.add("AXPopUpButton", "GPT-5 Codex");
    n.close();
    return windowOf(native("com.openai.codex", "Codex"), std::move(n));
}

void claudeFixture(benchmark::State& state, const char* name) { parserOn(state, ClaudeParser(), loadWindow(name)); }

void claudeGrown(benchmark::State& state) {
    parserOn(state, ClaudeParser(), claudeConversation(static_cast<std::size_t>(state.range(0))));
}

void codexFixture(benchmark::State& state, const char* name) {
    familyOn(state, AppFamily::conversation, loadWindow(name));
}

void codexGrown(benchmark::State& state) {
    familyOn(state, AppFamily::conversation, codexAgent(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK_CAPTURE(claudeFixture, claudeWeb, "app-claude-web")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(claudeFixture, claudeCodeCurrent, "app-claude-code-current")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(claudeFixture, claudeCode, "app-claude-code")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(claudeFixture, claudeDesign, "app-claude-design")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(codexFixture, codexAgent, "app-codex-agent")->Unit(benchmark::kMicrosecond);
BENCHMARK(claudeGrown)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(codexGrown)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// The notes app, the database client, the PDF reader and the Markdown editor on their windows.
#include "semantic/Parsers/Apps/NotesParser.hpp"
#include "semantic/Parsers/Apps/PDFExpertParser.hpp"
#include "semantic/Parsers/Apps/PosticoParser.hpp"
#include "semantic/Parsers/Apps/TyporaParser.hpp"

namespace {

const NotesParser notesParser;
const PosticoParser posticoParser;
const PDFExpertParser pdfExpertParser;
const TyporaParser typoraParser;

}  // namespace

BENCHMARK_CAPTURE(fixtureOf, notesNote, &notesParser, "mac-notes-note")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fixtureOf, posticoTable, &posticoParser, "app-postico-table")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fixtureOf, pdfExpertTabs, &pdfExpertParser, "app-pdfexpert-tabs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fixtureOf, typoraDocument, &typoraParser, "app-typora-document")->Unit(benchmark::kMicrosecond);
