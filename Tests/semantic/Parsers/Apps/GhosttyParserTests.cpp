#include "semantic/Parsers/Apps/GhosttyParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const GhosttyParser ghosttyParser;

AppIdentity ghostty(std::optional<std::string> appID = "com.mitchellh.ghostty", std::optional<std::string> executable = {},
                    semantic::Platform ghosttyPlatform = semantic::Platform::macos) {
    AppIdentity app;
    app.platform = ghosttyPlatform;
    app.appID = std::move(appID);
    app.executable = std::move(executable);
    app.displayName = "Ghostty";
    return app;
}

std::string meta(const SemanticItem& item, const std::string& key) {
    const auto found = item.metadata.find(key);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

N surface(std::string value, std::uint16_t flags = 0, std::string description = "Terminal content area") {
    return N("AXTextArea", {.value = std::move(value), .description = std::move(description), .flags = flags});
}

ParseOutcome parseWindow(std::string title, std::vector<N> surfaces, const AppIdentity& app = ghostty()) {
    const SemanticTree t = tree({N("AXWindow", {.title = std::move(title)}, std::move(surfaces))});
    return runParser(ghosttyParser, contextFor(app, t), t);
}

TEST(GhosttyParser, ManifestAndRecognition) {
    const ParserManifest& m = ghosttyParser.manifest();
    EXPECT_EQ(m.id, "app.ghostty.terminal");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"com.mitchellh.ghostty"});
    EXPECT_EQ(m.executables, std::vector<std::string>{"ghostty"});
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::document});
    EXPECT_EQ(m.priority, 110);

    EXPECT_TRUE(GhosttyParser::matches(ghostty("COM.MitchellH.Ghostty")));
    EXPECT_TRUE(GhosttyParser::matches(ghostty(std::nullopt, "/Applications/Ghostty.app/Contents/MacOS/Ghostty")));
    // Linux capture records the same application on the Linux desktop; Windows stays apart.
    EXPECT_TRUE(GhosttyParser::matches(ghostty("com.mitchellh.ghostty", {}, semantic::Platform::linux)));
    EXPECT_FALSE(GhosttyParser::matches(ghostty("com.mitchellh.ghostty", {}, semantic::Platform::windows)));
    EXPECT_FALSE(GhosttyParser::matches(ghostty("org.example.term", "/usr/bin/xterm")));
    EXPECT_EQ(parseWindow("vim", {surface("x")}, ghostty("org.example.term")).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(GhosttyParser, ChoosingTheSurface) {
    using namespace CapturedNodeFlags;
    struct Case {
        std::string name;
        std::vector<N> surfaces;
        std::optional<std::string> body;  // none: empty answer
        std::string focusedMark;
    };
    const Case cases[] = {
        {"one of two focused", {surface("left"), surface("right", focused)}, "right", "true"},
        {"one focused", {surface("only", focused)}, "only", "true"},
        {"one not focused", {surface("only")}, "only", "<none>"},
        {"two, none focused", {surface("left"), surface("right")}, std::nullopt, ""},
        {"two, both focused", {surface("left", focused), surface("right", focused)}, std::nullopt, ""},
        {"a password surface is ignored", {surface("secret", focused | password), surface("shell")}, "shell", "<none>"},
        {"description in another case", {surface("x", 0, "terminal content area")}, std::nullopt, ""},
        {"description with a trailing space", {surface("x", 0, "Terminal content area ")}, std::nullopt, ""},
        {"no surface", {}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const ParseOutcome outcome = parseWindow("vim server.js", c.surfaces);
        if (!c.body) {
            EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::empty) << c.name;
            continue;
        }
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.name;
        EXPECT_EQ(outcome.items().front().body, c.body) << c.name;
        EXPECT_EQ(meta(outcome.items().front(), "focused"), c.focusedMark) << c.name;
    }
}

TEST(GhosttyParser, SessionTitleAndBody) {
    for (const char* title : {" \U0001F47B ", "GHOSTTY", "ghostty", "TerminalWindowRestoration", "  "}) {
        const ParseOutcome outcome = parseWindow(title, {surface("x")});
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << title;
        const SemanticItem& item = outcome.items().front();
        EXPECT_EQ(item.title, "Ghostty") << title;
        EXPECT_EQ(item.itemKey, "ghostty:terminal:unknown");
        EXPECT_EQ(item.identityQuality, IdentityQuality::ephemeral);
        EXPECT_EQ(meta(item, "title_source"), "fallback");
    }
    const ParseOutcome named = parseWindow("  vim server.js ", {surface(std::string(60'000, 'a'))});
    const SemanticItem& item = named.items().front();
    EXPECT_EQ(item.localID, "terminal");
    EXPECT_EQ(item.kind, SemanticKind::document);
    EXPECT_EQ(item.title, "vim server.js");
    EXPECT_EQ(item.itemKey, "ghostty:terminal:" + fingerprint({"vim server.js"}));
    EXPECT_EQ(item.itemKey.size(), std::string("ghostty:terminal:").size() + 32);
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.body->size(), 49152u);
    EXPECT_EQ(meta(item, "title_source"), "<none>");
    EXPECT_EQ(meta(item, "app"), "Ghostty");
    EXPECT_EQ(meta(item, "family"), "terminal");
    EXPECT_EQ(meta(item, "surface"), "terminal_buffer");
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(1)});
    // Cut on a scalar boundary.
    std::string wide;
    for (int i = 0; i < 20'000; ++i) wide += "\u20ac";  // three bytes each
    EXPECT_EQ(parseWindow("vim", {surface("a" + wide)}).items().front().body->size(), 49150u);

    // A blank value leaves no body even when the node has text.
    const SemanticTree blank = tree({N("AXWindow", {.title = "vim"},
                                       {N("AXTextArea", {.text = "visible", .value = "   ", .description = "Terminal content area"})})});
    const ParseOutcome unavailable = runParser(ghosttyParser, contextFor(ghostty(), blank), blank);
    EXPECT_EQ(unavailable.items().front().body, std::nullopt);
    EXPECT_EQ(meta(unavailable.items().front(), "content"), "unavailable");
}

TEST(GhosttyParser, SplitsFixture) {
    const CapturedWindow window = loadWindow("app-ghostty-splits");
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(ghosttyParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(meta(outcome.items().front(), "focused"), "true");
    EXPECT_EQ(outcome.items().front().title, "vim server.js");
    EXPECT_EQ(outcome.items().front().body->rfind("app.get('/tides'", 0), 0u);
}

TEST(GhosttyParser, ActivityFollowsTheWorkingDirectory) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"/src/app/", "ghostty:directory:/src/app|app"},
        {"/src/app", "ghostty:directory:/src/app|app"},
        {"///", "ghostty:directory:/|/"},
        {"/", "ghostty:directory:/|/"},
        {"src/app", "omit"},
        {"", "omit"},
        {std::string("/src\0app", 8), "omit"},
        {std::nullopt, "omit"},
    };
    for (const auto& [path, expected] : cases) {
        ActivityInput input = activityFor(ghostty(), "vim");
        input.documentPath = path;
        const auto policy = ghosttyParser.activity(input);
        ASSERT_TRUE(policy);
        EXPECT_EQ(policy->sourceName, "Ghostty");
        EXPECT_FALSE(policy->requiresPlayback);
        const auto& a = policy->attribution;
        EXPECT_EQ(a.attributionCase() == ActivityPolicy::Attribution::Case::object ? a.identity() + "|" + a.title() : "omit",
                  expected)
            << path.value_or("<none>");
    }
    EXPECT_EQ(ghosttyParser.activity(activityFor(ghostty("org.example.term"), "vim")), std::nullopt);
    EXPECT_EQ(ghosttyParser.activityKind(ghostty(), "ghostty:terminal:unknown", {}), ActivityKind::hidden());
    EXPECT_EQ(ghosttyParser.activityKind(ghostty(), "ghostty:directory:/src", {}), ActivityKind::hidden());
    EXPECT_EQ(ghosttyParser.activityKind(ghostty(), "coding-project:x", {}), std::nullopt);
    EXPECT_EQ(ghosttyParser.activityKind(ghostty("org.example.term"), "ghostty:terminal:unknown", {}), std::nullopt);
}

}  // namespace
