#include "semantic/Parsers/Apps/TyporaParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const TyporaParser typoraParser;

AppIdentity typora(std::optional<std::string> appID = "abnerworks.Typora") {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = "Typora";
    return app;
}

N typoraSurface(std::optional<std::string> value, std::optional<std::string> text = std::nullopt, std::string dom = "write") {
    return N("AXTextArea", {.text = std::move(text), .value = std::move(value), .domIdentifier = std::move(dom)});
}

ParseOutcome typoraParseRoots(std::vector<N> roots, const AppIdentity& app = typora()) {
    const SemanticTree t = tree(roots);
    return runParser(typoraParser, contextFor(app, t), t);
}

TEST(TyporaParser, ManifestAndDocument) {
    const ParserManifest& m = typoraParser.manifest();
    EXPECT_EQ(m.id, "app.typora.document");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"abnerworks.Typora"});
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::document});

    const ParseOutcome outcome =
        typoraParseRoots({N("AXWindow", {.title = " notes.md "}, {N("AXGroup", {}, {typoraSurface("\n# Notes\n\ntext  ")})})});
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.localID, "document");
    EXPECT_EQ(item.kind, SemanticKind::document);
    EXPECT_EQ(item.itemKey, "typora:document:" + fingerprint({"notes.md"}));
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "notes.md");
    EXPECT_EQ(item.body, "# Notes\n\ntext");
    EXPECT_EQ(item.metadata, (std::map<std::string, std::string>{{"app", "Typora"}, {"surface", "markdown_editor"}}));
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(2)});

    // Renaming the file renames the window and changes the key.
    const ParseOutcome renamed = typoraParseRoots({N("AXWindow", {.title = "plan.md"}, {typoraSurface("# Notes")})});
    EXPECT_NE(renamed.items().front().itemKey, item.itemKey);
}

TEST(TyporaParser, UntitledDocumentsShareOneKey) {
    const ParseOutcome first = typoraParseRoots({N("AXWindow", {}, {typoraSurface("one")})});
    ASSERT_EQ(first.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(first.items().front().title, "Untitled");
    EXPECT_EQ(first.items().front().itemKey, "typora:document:093c53fe2bd7b7871c4d75dbe8e38ca3");
    EXPECT_EQ(typoraParseRoots({N("AXWindow", {}, {typoraSurface("two")})}).items().front().itemKey, first.items().front().itemKey);
}

TEST(TyporaParser, SurfaceChoiceAndBlankText) {
    struct Case {
        std::string name;
        std::vector<N> children;
        ParseOutcome::Case expected;
    };
    const Case cases[] = {
        {"surface of another DOM id case", {typoraSurface("text", std::nullopt, "Write")}, ParseOutcome::Case::notHandled},
        {"no surface", {N("AXTextArea", {.value = "text"})}, ParseOutcome::Case::notHandled},
        {"two surfaces", {typoraSurface("a"), typoraSurface("b")}, ParseOutcome::Case::notHandled},
        {"surface of another role", {N("AXTextField", {.value = "a", .domIdentifier = "write"})}, ParseOutcome::Case::notHandled},
        {"blank value with text", {typoraSurface("   ", "words")}, ParseOutcome::Case::empty},
        {"no value, no text", {typoraSurface(std::nullopt)}, ParseOutcome::Case::empty},
        {"no value, text", {typoraSurface(std::nullopt, "words")}, ParseOutcome::Case::handled},
        {"role in another case", {N("axtextarea", {.value = "a", .domIdentifier = "write"})}, ParseOutcome::Case::handled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typoraParseRoots({N("AXWindow", {.title = "a.md"}, c.children)}).outcomeCase(), c.expected) << c.name;
    }
    for (const char* other : {"abnerworks.typora", "com.example.md"}) {
        EXPECT_EQ(typoraParseRoots({N("AXWindow", {.title = "a.md"}, {typoraSurface("a")})}, typora(other)).outcomeCase(),
                  ParseOutcome::Case::notHandled)
            << other;
    }
}

TEST(TyporaParser, LongBodyIsCutOnAScalarBoundary) {
    std::string body = "a";
    while (body.size() < 100'000) body += "\u00e9";  // two bytes each
    const ParseOutcome outcome = typoraParseRoots({N("AXWindow", {.title = "a.md"}, {typoraSurface(body)})});
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().front().body, body.substr(0, 49151));
}

TEST(TyporaParser, DocumentFixture) {
    CapturedWindow window = loadWindow("app-typora-document");
    window.app.platform = semantic::Platform::linux;
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(typoraParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().front().title, "harbour-notes.md");
    EXPECT_EQ(outcome.items().front().body->rfind("# Harbour notes\n\n", 0), 0u);
}

TEST(TyporaParser, Activity) {
    ActivityInput input = activityFor(typora(), "a.md");
    EXPECT_EQ(typoraParser.activity(input), ActivityPolicy(ActivityPolicy::Attribution::omit(), std::nullopt, false));
    input.documentPath = "/a.md";
    EXPECT_EQ(typoraParser.activity(input), ActivityPolicy::defaultPolicy());
    input.documentPath.reset();
    input.selected = SemanticItem{};
    EXPECT_EQ(typoraParser.activity(input), ActivityPolicy::defaultPolicy());
    EXPECT_EQ(typoraParser.activity(activityFor(typora("com.example.md"), "a.md")), std::nullopt);
}

}  // namespace
