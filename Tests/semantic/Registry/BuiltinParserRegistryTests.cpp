#include "semantic/Registry/BuiltinParserRegistry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "semantic/Catalog/BuiltinAppProfile.hpp"
#include "semantic/Catalog/CatalogHosts.hpp"
#include "semantic/Parsers/Apps/NativeMacParser.hpp"
#include "semantic/Parsers/Apps/NotesParser.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Registry/RegistryError.hpp"
#include "semantic/Support/FamilyManifest.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

using Attr = AccessibilityAttribute;
using K = SemanticKind;
using P = semantic::Platform;

const std::vector<Attr> setA{Attr::subrole, Attr::title,      Attr::description,   Attr::value,
                             Attr::children, Attr::identifier, Attr::domIdentifier, Attr::domClasses};
const std::vector<Attr> setB{Attr::title,      Attr::description,   Attr::value,     Attr::children,
                             Attr::identifier, Attr::domIdentifier, Attr::domClasses};
const std::vector<Attr> setC{Attr::title, Attr::description, Attr::value, Attr::children, Attr::domIdentifier, Attr::domClasses};
const std::vector<Attr> setD{Attr::title, Attr::description, Attr::value, Attr::children};
const std::vector<Attr> setE{Attr::title, Attr::description, Attr::value, Attr::children, Attr::subrole, Attr::domClasses};
const std::vector<P> all{P::macos, P::windows, P::linux};
// The desktop platform rule: what the Mac desktop reads, Linux reads the same way.
const std::vector<P> mac{P::macos, P::linux};

std::vector<std::string> ids(const std::vector<ParserRegistry::Parser>& parsers) {
    std::vector<std::string> out;
    for (const auto& parser : parsers) out.push_back(parser->manifest().id);
    return out;
}

ParserManifest manifest(std::string id, std::string version, std::int16_t priority, std::vector<P> platforms,
                        std::vector<std::string> appIDs, std::vector<std::string> executables,
                        std::vector<std::string> patterns, std::vector<K> kinds, std::vector<Attr> attributes,
                        ParserScope scope = ParserScope::app) {
    ParserManifest m;
    m.id = std::move(id);
    m.parserVersion = std::move(version);
    m.schemaVersion = 1;
    m.scope = scope;
    m.platforms = std::move(platforms);
    m.appIDs = std::move(appIDs);
    m.executables = std::move(executables);
    m.urlPatterns = std::move(patterns);
    m.requiredAttributes = std::move(attributes);
    m.appVersion = AppVersionRequirement::any();
    m.supportedKinds = std::move(kinds);
    m.priority = priority;
    return m;
}

const BuiltinAppProfile& catalogProfile(const std::string& id) {
    const auto& profiles = builtinAppProfiles();
    return *std::find_if(profiles.begin(), profiles.end(), [&](const BuiltinAppProfile& p) { return p.id == id; });
}

// The registry's own manifests, with the URL patterns replaced by `patterns` where the host literals
// are this system's choice (they are pinned by the catalog and website host tests).
std::vector<ParserManifest> expectedManifests(const ParserRegistry& registry) {
    const auto patternsOf = [&](const std::string& id) {
        const auto parser = registry.parser(id);
        return parser ? parser->manifest().urlPatterns : std::vector<std::string>{};
    };
    std::vector<ParserManifest> rows{
        manifest("app.chatgpt.turn_markers", "13", 100, all, {"com.openai.codex", "com.openai.chat"},
                 {"ChatGPT", "ChatGPT.exe", "chatgpt"}, patternsOf("app.chatgpt.turn_markers"), {K::conversation, K::message}, setB),
        manifest("app.claude.message_dom", "10", 110, all, {"com.anthropic.claudefordesktop"}, {"Claude", "Claude.exe", "claude"},
                 patternsOf("app.claude.message_dom"), {K::conversation, K::message}, setA),
        manifest("app.obsidian.active_note", "2", 110, all, {"md.obsidian"}, {"Obsidian", "Obsidian.exe", "obsidian"}, {},
                 {K::document}, setA),
        manifest("web.yfsp.page", "3", 110, all, {}, {}, patternsOf("web.yfsp.page"), {K::page}, setC),
        manifest("web.zip0.page", "3", 110, all, {}, {}, patternsOf("web.zip0.page"), {K::page}, setD),
        manifest("app.amazon.page", "2", 130, all, {}, {}, patternsOf("app.amazon.page"), {K::page}, setC),
        manifest("app.chrome.page", "6", 0, all, {"com.google.Chrome", "org.mozilla.firefox"}, {"Google Chrome", "chrome", "chrome.exe"}, {},
                 {K::page}, setE, ParserScope::family),
        manifest("web.notion.page", "1", 110, mac, {}, {}, patternsOf("web.notion.page"), {K::page}, setA),
        manifest("web.bilibili.search", "1", 110, all, {}, {}, patternsOf("web.bilibili.search"), {K::page}, setD),
        manifest("app.macos.slack.content_list", "8", 110, mac, {"com.tinyspeck.slackmacgap"}, {}, {},
                 {K::conversation, K::message, K::page, K::document}, setA),
        manifest("app.ghostty.terminal", "1", 110, mac, {std::string(CatalogHosts::ghosttyAppID)}, {"ghostty"}, {},
                 {K::document}, setA),
        manifest("app.typora.document", "1", 110, mac, {"abnerworks.Typora"}, {}, {}, {K::document}, setA),
        manifest("app.macos.notes.body", "2", 110, mac, {"com.apple.Notes"}, {}, {}, {K::document}, setA),
        manifest("app.cindy.conversation", "1", 110, mac, {"com.xd.cindy"}, {}, {}, {K::conversation, K::message}, setA),
        manifest("app.antigravity.workspace", "1", 110, mac, {"com.google.antigravity-ide"}, {}, {}, {K::task, K::document},
                 setA),
        manifest("app.pdfexpert.document", "1", 110, mac, {"com.readdle.PDFExpert-Mac"}, {}, {}, {K::document}, setA),
        manifest("app.postico.connection", "1", 110, mac, {"at.eggerapps.Postico"}, {}, {}, {K::page}, setA),
    };
    struct Native {
        std::string surface, version, bundle;
        std::vector<K> kinds;
    };
    const Native natives[] = {
        {"calendar.active_view", "1", "com.apple.iCal", {K::calendarEvent}},
        {"discord.content_list", "3", "com.hnc.Discord", {K::conversation, K::message}},
        {"gemini.table_rows", "2", "com.google.GeminiMacOS", {K::conversation, K::message}},
        {"mail.message_view", "5", "com.apple.mail", {K::conversation, K::message, K::page}},
        {"messages.transcript", "2", "com.apple.MobileSMS", {K::conversation, K::message}},
        {"microsoft_todo.task_cells", "1", "com.microsoft.to-do-mac", {K::task}},
        {"omnifocus.outline", "1", "com.omnigroup.OmniFocus4", {K::task}},
        {"pages.body", "1", "com.apple.iWork.Pages", {K::document}},
        {"textedit.first_text_view", "1", "com.apple.TextEdit", {K::document}},
        {"whatsapp.message_table", "2", "net.whatsapp.WhatsApp", {K::conversation, K::message}},
        {"word.text_areas", "1", "com.microsoft.Word", {K::document}},
    };
    for (const Native& n : natives) {
        std::vector<Attr> attributes = setA;
        if (n.surface == "messages.transcript") attributes.push_back(Attr::frame);
        rows.push_back(manifest("app.macos." + n.surface, n.version, 110, mac, {n.bundle}, {}, {}, n.kinds, attributes));
    }
    for (const auto& [site, version] : std::vector<std::pair<std::string, std::string>>{
             {"olevod", "4"}, {"bilibili", "2"}, {"youtube", "3"}, {"google", "1"}, {"x", "2"}, {"github", "1"}}) {
        const std::string id = "web." + site + ".page";
        rows.push_back(manifest(id, version, 110, all, {}, {}, patternsOf(id), {K::page}, setC));
    }
    for (const std::string app : {"github", "gitlab", "hackernews", "wikipedia"}) {
        rows.push_back(manifest("app." + app + ".web_content", app == "github" ? "2" : "1", 120, all, {}, {},
                                catalogProfile(app).urlPatterns, {K::conversation, K::message, K::document}, setC));
    }
    struct Family {
        AppFamily family;
        std::string id, version;
        std::int16_t priority;
        std::vector<K> kinds;
    };
    const Family families[] = {
        {AppFamily::editor, "family.editor", "3", 60, {K::document}},
        {AppFamily::conversation, "family.conversation", "7", 50, {K::conversation, K::message}},
        {AppFamily::mail, "family.mail", "5", 65, {K::conversation, K::message}},
        {AppFamily::document, "family.document", "3", 40, {K::document}},
        {AppFamily::task, "family.task", "3", 55, {K::task}},
        {AppFamily::calendar, "family.calendar", "2", 55, {K::calendarEvent}},
        {AppFamily::terminal, "family.terminal", "2", 70, {K::document}},
    };
    for (const Family& f : families) {
        const ParserManifest gathered = familyManifest(f.family, f.id, f.version, f.kinds, f.priority);
        rows.push_back(manifest(f.id, f.version, f.priority, all, gathered.appIDs, gathered.executables,
                                gathered.urlPatterns, f.kinds, setA, ParserScope::family));
    }
    return rows;
}

const std::vector<std::string> rankOrder{
    "app.amazon.page",
    "app.github.web_content",
    "app.gitlab.web_content",
    "app.hackernews.web_content",
    "app.wikipedia.web_content",
    "app.antigravity.workspace",
    "app.cindy.conversation",
    "app.claude.message_dom",
    "app.ghostty.terminal",
    "app.macos.calendar.active_view",
    "app.macos.discord.content_list",
    "app.macos.gemini.table_rows",
    "app.macos.mail.message_view",
    "app.macos.messages.transcript",
    "app.macos.microsoft_todo.task_cells",
    "app.macos.notes.body",
    "app.macos.omnifocus.outline",
    "app.macos.pages.body",
    "app.macos.slack.content_list",
    "app.macos.textedit.first_text_view",
    "app.macos.whatsapp.message_table",
    "app.macos.word.text_areas",
    "app.obsidian.active_note",
    "app.pdfexpert.document",
    "app.postico.connection",
    "app.typora.document",
    "web.bilibili.page",
    "web.bilibili.search",
    "web.github.page",
    "web.google.page",
    "web.notion.page",
    "web.olevod.page",
    "web.x.page",
    "web.yfsp.page",
    "web.youtube.page",
    "web.zip0.page",
    "app.chatgpt.turn_markers",
    "family.terminal",
    "family.mail",
    "family.editor",
    "family.calendar",
    "family.task",
    "family.conversation",
    "family.document",
    "app.chrome.page",
};

TEST(BuiltinParserRegistry, HoldsEveryBuiltinParserInRankOrder) {
    ParserRegistry registry;
    ASSERT_NO_THROW(registry = builtinParserRegistry());
    EXPECT_EQ(rankOrder.size(), 45u);
    EXPECT_EQ(registry.count(), 45u);
    EXPECT_EQ(ids(registry.parsers()), rankOrder);
    ASSERT_TRUE(registry.parser("family.editor"));
    EXPECT_EQ(registry.parser("family.editor")->manifest().id, "family.editor");
    ASSERT_TRUE(registry.parser("app.macos.calendar.active_view"));
    EXPECT_EQ(registry.parser("app.macos.calendar.active_view")->manifest().priority, 110);
    EXPECT_EQ(registry.parser("app.macos.notes.body")->manifest(), NotesParser().manifest());

    // The ranking does not depend on the order of registration.
    std::vector<ParserRegistry::Parser> parsers = builtinParsers();
    std::reverse(parsers.begin(), parsers.end());
    ParserRegistry reversed;
    for (auto& parser : parsers) reversed.registerParser(parser);
    EXPECT_EQ(ids(reversed.parsers()), rankOrder);
    std::rotate(parsers.begin(), parsers.begin() + 17, parsers.end());
    ParserRegistry rotated;
    for (auto& parser : parsers) rotated.registerParser(parser);
    EXPECT_EQ(ids(rotated.parsers()), rankOrder);
}

TEST(BuiltinParserRegistry, EveryManifestAsTabulated) {
    const ParserRegistry registry = builtinParserRegistry();
    const std::vector<ParserManifest> expected = expectedManifests(registry);
    EXPECT_EQ(expected.size(), 45u);
    std::set<std::string> seen;
    for (const ParserManifest& row : expected) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(seen.insert(row.id).second);
        const auto parser = registry.parser(row.id);
        ASSERT_TRUE(parser);
        EXPECT_EQ(parser->manifest(), row);
        // Address patterns: one per website parser, the web-content ones from the catalog.
        if (row.id.starts_with("web.") || row.id == "app.amazon.page" || row.id == "app.chatgpt.turn_markers" ||
            row.id == "app.claude.message_dom") {
            EXPECT_EQ(row.urlPatterns.size(), 1u);
        }
    }
    // The site page patterns: scheme, optional "www.", the escaped host, then the path's start.
    for (const std::string site : {"olevod", "bilibili", "youtube", "google", "x", "github"}) {
        const std::string pattern = registry.parser("web." + site + ".page")->manifest().urlPatterns.front();
        EXPECT_TRUE(pattern.starts_with(site == "bilibili" ? "^https?://(?:www\\.)?" : "^https://(?:www\\.)?")) << pattern;
        EXPECT_TRUE(pattern.ends_with(site == "youtube" ? "(?:/|[?#]|$)" : "/")) << pattern;
    }
}

TEST(BuiltinParserRegistry, SecondNativeParserOfAnOwnParsersKindIsADuplicate) {
    ParserRegistry registry = builtinParserRegistry();
    const std::size_t before = registry.count();
    for (NativeMacKind kind : {NativeMacKind::notes, NativeMacKind::slack}) {
        auto parser = std::make_shared<NativeMacParser>(kind);
        const std::string id = parser->manifest().id;
        try {
            registry.registerParser(parser);
            ADD_FAILURE() << id << " registered twice";
        } catch (const RegistryError& error) {
            EXPECT_EQ(error, RegistryError::duplicateParser(id));
        }
        EXPECT_EQ(registry.count(), before);
    }
    EXPECT_EQ(NativeMacParser(NativeMacKind::slack).manifest().id, "app.macos.slack.content_list");
}

TEST(BuiltinParserRegistry, SharedRegistryIsBuiltOnceForEveryThread) {
    std::vector<const ParserRegistry*> seen(4, nullptr);
    std::vector<std::size_t> candidates(4, 0);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&, i] {
                seen[i] = &ParserRegistry::builtins();
                candidates[i] = seen[i]->matching(chromeApp("https://www.youtube.com/watch?v=x")).size();
            });
        }
        for (auto& thread : threads) thread.join();
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], &ParserRegistry::builtins());
        EXPECT_EQ(candidates[i], candidates[0]);
    }
    EXPECT_EQ(ids(ParserRegistry::builtins().parsers()), rankOrder);
}

// Whole frames through the chain, as the runtime runs it: the built-in registry, the runtime's budget
// and the platform of this build. The linux-* windows are recordings of real applications
// (scripts/record-window); the others are written in the other platform's shape
// (Tests/Fixtures/semantic/windows/README.md).

CapturedWindow linuxWindow(const std::string& name) {
    CapturedWindow window = loadWindow(name);
    window.app.platform = semantic::Platform::linux;
    return window;
}

std::string builtinParserRegistryDescribe(const ValidatedParseOutcome& outcome) {
    switch (outcome.outcomeCase()) {
    case ValidatedParseOutcome::Case::handled: return "handled";
    case ValidatedParseOutcome::Case::empty: return "empty";
    case ValidatedParseOutcome::Case::notHandled: return "notHandled";
    }
    return "";
}

TEST(BuiltinParserRegistry, RealisticWindowsGetTheirOwnParsersItems) {
    struct Scenario {
        std::string window;
        std::string winner;            // the parser whose answer the chain takes
        std::string firstRanked = "";  // when another parser ranks first and passes the frame on
        std::string address = "";      // another address for the window's page
    };
    const Scenario scenarios[] = {
        {"app-antigravity-workbench", "app.antigravity.workspace"},
        {"app-calendar-week", "family.calendar"},
        {"app-chatgpt-chrome", "app.chatgpt.turn_markers"},
        {"app-chatgpt-desktop", "app.chatgpt.turn_markers"},
        {"app-chatgpt-home", "app.chatgpt.turn_markers"},
        {"app-cindy-chat", "app.cindy.conversation"},
        {"app-claude-code", "app.claude.message_dom"},
        {"app-claude-code-current", "app.claude.message_dom"},
        {"app-claude-design", "app.claude.message_dom"},
        {"app-claude-web", "app.claude.message_dom"},
        // The assistant's parser lists the coding agent's id and takes this window before the
        // conversation family's last resort for it is asked.
        {"app-codex-agent", "app.chatgpt.turn_markers"},
        {"app-codex-desktop", "app.chatgpt.turn_markers"},
        {"app-document-editor", "family.document"},
        {"app-ghostty-splits", "app.ghostty.terminal"},
        {"app-gmail-inbox", "family.mail"},
        {"app-obsidian-vault", "app.obsidian.active_note"},
        {"app-pdfexpert-tabs", "app.pdfexpert.document"},
        {"app-postico-table", "app.postico.connection"},
        {"app-proton-thread", "family.mail"},
        {"app-task-board", "family.task"},
        {"app-slack-activity", "app.macos.slack.content_list"},
        {"app-slack-canvas", "app.macos.slack.content_list"},
        {"app-slack-channel", "app.macos.slack.content_list"},
        {"app-slack-huddle", "app.macos.slack.content_list"},
        {"app-team-chat", "family.conversation"},
        {"app-terminal", "family.terminal"},
        {"linux-xfce4-terminal", "family.terminal"},
        {"app-typora-document", "app.typora.document"},
        {"app-vscode-workbench", "family.editor"},
        {"chrome-aiyifan-player", "web.yfsp.page"},
        {"chrome-amazon-product", "app.amazon.page"},
        {"chrome-bilibili-search", "web.bilibili.search"},
        {"chrome-bilibili-video", "web.bilibili.page"},
        // The pull request's files tab is no issue or pull request page of the catalog: the site
        // page parser reads it. Its conversation tab is the web-content parser's.
        {"chrome-github-pull-request", "web.github.page"},
        {"chrome-github-pull-request", "app.github.web_content", "", "https://github.com/harbourworks/promenade/pull/128"},
        {"chrome-google-results", "web.google.page"},
        {"chrome-hackernews-item", "app.hackernews.web_content"},
        {"chrome-news-article", "app.chrome.page"},
        {"chrome-notion-page", "web.notion.page"},
        {"chrome-olevod-player", "web.olevod.page"},
        {"chrome-wikipedia-article", "app.wikipedia.web_content"},
        {"chrome-x-post", "web.x.page"},
        {"chrome-youtube-watch", "web.youtube.page"},
        // A page of the video site that its parser does not know goes on to the browser's parser.
        {"chrome-youtube-watch", "app.chrome.page", "web.youtube.page", "https://www.youtube.com/feed/history"},
        {"chrome-zip0-watch", "web.zip0.page"},
        {"mac-calendar-week", "app.macos.calendar.active_view"},
        {"mac-discord-channel", "app.macos.discord.content_list"},
        {"mac-gemini-chat", "app.macos.gemini.table_rows"},
        {"mac-mail-mailboxes", "app.macos.mail.message_view"},
        {"mac-messages-transcript", "app.macos.messages.transcript"},
        {"mac-notes-note", "app.macos.notes.body"},
        {"mac-omnifocus-outline", "app.macos.omnifocus.outline"},
        {"mac-pages-document", "app.macos.pages.body"},
        {"mac-textedit-document", "app.macos.textedit.first_text_view"},
        {"mac-todo-list", "app.macos.microsoft_todo.task_cells"},
        {"mac-whatsapp-chat", "app.macos.whatsapp.message_table"},
        {"mac-word-document", "app.macos.word.text_areas"},
    };
    const ParserRegistry& registry = ParserRegistry::builtins();
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.window + " " + s.address);
        CapturedWindow window = linuxWindow(s.window);
        if (!s.address.empty()) window.app.browserURL = s.address;
        const SemanticTree t = window.tree();
        const ParseContext context = window.context(t);
        const ParserChainResult result = registry.parse(context, t, runtimeOutputBudget);
        EXPECT_EQ(result.selectedParserID, s.winner);
        EXPECT_TRUE(result.failures.empty()) << result.failures.front().parserID;
        const std::vector<std::string> candidates = ids(registry.matching(window.app));
        ASSERT_FALSE(candidates.empty());
        EXPECT_EQ(candidates.front(), s.firstRanked.empty() ? s.winner : s.firstRanked);
        EXPECT_EQ(result.attempts, std::find(candidates.begin(), candidates.end(), s.winner) - candidates.begin() + 1);
        // The same items the winner gives alone.
        const auto winner = registry.parser(s.winner);
        ASSERT_TRUE(winner);
        EXPECT_EQ(result.outcome, winner->parseValidated(context, t, runtimeOutputBudget));
    }
}

TEST(BuiltinParserRegistry, VideoPageIsTheSitesAndPlaysInChrome) {
    const ParserRegistry& registry = ParserRegistry::builtins();
    const CapturedWindow window = linuxWindow("chrome-youtube-watch");
    const SemanticTree t = window.tree();
    const ParserChainResult result = registry.parse(window.context(t), t, runtimeOutputBudget);
    ASSERT_EQ(result.selectedParserID, "web.youtube.page");
    EXPECT_EQ(builtinParserRegistryDescribe(result.outcome), "handled");
    const std::vector<std::string> candidates = ids(registry.matching(window.app));
    const auto site = std::find(candidates.begin(), candidates.end(), "web.youtube.page");
    const auto chrome = std::find(candidates.begin(), candidates.end(), "app.chrome.page");
    ASSERT_NE(chrome, candidates.end());
    EXPECT_LT(site, chrome);
    // Chrome was not run.
    EXPECT_EQ(result.attempts, site - candidates.begin() + 1);

    ActivityInput input = activityFor(window.app, "Harbour promenade walk - YouTube", window.app.browserURL,
                                      result.outcome.projection()->items());
    EXPECT_EQ(registry.activity(input), ActivityPolicy(ActivityPolicy::Attribution::automatic(), "YouTube", true));
}

TEST(BuiltinParserRegistry, BetterRankedParsersComeFirst) {
    const ParserRegistry& registry = ParserRegistry::builtins();
    const auto before = [&](const AppIdentity& app, const std::string& first, const std::string& later) {
        const std::vector<std::string> candidates = ids(registry.matching(app));
        const auto a = std::find(candidates.begin(), candidates.end(), first);
        const auto b = std::find(candidates.begin(), candidates.end(), later);
        EXPECT_NE(b, candidates.end()) << later;
        EXPECT_EQ(a, candidates.begin()) << first;
        EXPECT_LT(a, b) << first << " before " << later;
    };
    before(linuxWindow("mac-mail-mailboxes").app, "app.macos.mail.message_view", "family.mail");
    before(linuxWindow("app-antigravity-workbench").app, "app.antigravity.workspace", "family.editor");
    before(linuxWindow("chrome-amazon-product").app, "app.amazon.page", "app.chrome.page");
    before(chromeApp("https://github.com/harbourworks/promenade/pull/128"), "app.github.web_content", "web.github.page");
    before(linuxWindow("chrome-youtube-watch").app, "web.youtube.page", "app.chrome.page");
    // Windows capture never reaches a parser of the Mac desktop.
    AppIdentity windowsMail = linuxWindow("mac-mail-mailboxes").app;
    windowsMail.platform = semantic::Platform::windows;
    const std::vector<std::string> windowsCandidates = ids(registry.matching(windowsMail));
    EXPECT_EQ(std::find(windowsCandidates.begin(), windowsCandidates.end(), "app.macos.mail.message_view"),
              windowsCandidates.end());
}

TEST(BuiltinParserRegistry, AmbiguousNotionPageEndsTheChain) {
    const ParserRegistry& registry = ParserRegistry::builtins();
    const AppIdentity app = linuxWindow("chrome-notion-page").app;
    const SemanticTree t = tree({N("AXWindow", {}, {N("AXWebArea", {.text = "a"}), N("AXWebArea", {.text = "b"})})});
    const ParserChainResult result = registry.parse(contextFor(app, t), t, runtimeOutputBudget);
    EXPECT_EQ(result.selectedParserID, "web.notion.page");
    EXPECT_EQ(builtinParserRegistryDescribe(result.outcome), "empty");
    EXPECT_EQ(result.attempts, 1);
    EXPECT_TRUE(result.failures.empty());
}

TEST(BuiltinParserRegistry, ActivityQuestionsGoToTheRankedParsers) {
    const ParserRegistry& registry = ParserRegistry::builtins();
    const AppIdentity chatgpt = linuxWindow("app-chatgpt-desktop").app;
    EXPECT_EQ(registry.activityKind(chatgpt, "coding-chat:Fix the tide importer", {}),
              ActivityKind::object(SemanticKind::conversation));
    EXPECT_EQ(registry.activityKind(chatgpt, "coding-project:promenade", {}), ActivityKind::object(SemanticKind::task));

    const AppIdentity postico = linuxWindow("app-postico-table").app;
    EXPECT_EQ(registry.activityKind(postico, "postico:servers", {}), ActivityKind::hidden());
    const AppIdentity notes = linuxWindow("mac-notes-note").app;
    EXPECT_EQ(registry.activity(activityFor(notes, "Notes")).attribution, ActivityPolicy::Attribution::omit());

    // An application no parser knows gets the default policy and no kind.
    AppIdentity unknown;
    unknown.platform = semantic::Platform::linux;
    unknown.appID = "org.example.unknown";
    unknown.displayName = "Unknown";
    EXPECT_EQ(registry.activity(activityFor(unknown, "Unknown")), ActivityPolicy::defaultPolicy());
    EXPECT_EQ(registry.activityKind(unknown, "x", {}), std::nullopt);
}

}  // namespace
