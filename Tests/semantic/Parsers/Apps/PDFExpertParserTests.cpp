#include "semantic/Parsers/Apps/PDFExpertParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const PDFExpertParser pdfExpertParser;

AppIdentity pdfExpert(std::optional<std::string> appID = "com.readdle.PDFExpert-Mac") {
    AppIdentity app;
    app.platform = semantic::Platform::linux;
    app.appID = std::move(appID);
    app.displayName = "PDF Expert";
    return app;
}

N tab(std::string path, std::vector<N> children, std::string role = "AXGroup") {
    return N(std::move(role), {.identifier = "PDFTabContentView " + path}, std::move(children));
}
N document(std::string path, std::string role = "AXUnknown") {
    return N(std::move(role), {.identifier = "PDFDocumentView " + path});
}

ParseOutcome parseRoots(std::vector<N> roots, const AppIdentity& app = pdfExpert()) {
    const SemanticTree t = tree(roots);
    return runParser(pdfExpertParser, contextFor(app, t), t);
}
ParseOutcome pdfExpertParseWindow(std::vector<N> children, const AppIdentity& app = pdfExpert()) {
    return parseRoots({N("AXWindow", {.title = "PDF Expert"}, std::move(children))}, app);
}

TEST(PDFExpertParser, Manifest) {
    const ParserManifest& m = pdfExpertParser.manifest();
    EXPECT_EQ(m.id, "app.pdfexpert.document");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"com.readdle.PDFExpert-Mac"});
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::document});
    EXPECT_EQ(m.priority, 110);
}

TEST(PDFExpertParser, FrontTabDocument) {
    const ParseOutcome outcome =
        pdfExpertParseWindow({N("AXTabGroup"), tab("/a/./b.pdf", {N("AXGroup", {}, {document("/a/b.pdf")})})});
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.localID, "document");
    EXPECT_EQ(item.kind, SemanticKind::document);
    EXPECT_EQ(item.itemKey, "pdfexpert:document:" + fingerprint({"/a/b.pdf"}));
    EXPECT_EQ(item.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(item.title, "b.pdf");
    EXPECT_EQ(item.body, std::nullopt);
    EXPECT_EQ(item.metadata, (std::map<std::string, std::string>{{"app", "PDF Expert"},
                                                                 {"surface", "pdf_document"},
                                                                 {"identity_basis", "native_document_path"},
                                                                 {"body_status", "unavailable"}}));
    EXPECT_EQ(item.sourceNodes, (std::vector<NodeId>{NodeId(2), NodeId(4)}));
    // Opened again on another occasion (and through a "." segment or not): the same key.
    const ParseOutcome again = pdfExpertParseWindow({tab("/a/b.pdf", {document("/a/./b.pdf")})});
    EXPECT_EQ(again.items().front().itemKey, item.itemKey);
}

TEST(PDFExpertParser, DocumentPaths) {
    struct Case {
        std::string path;
        std::optional<std::string> title;  // none: no view, so notHandled
    };
    const Case cases[] = {
        {"/Users/ann/Report.PDF", "Report.PDF"},
        {"/Users/ann/x.pDf", "x.pDf"},
        {"/Users/ann/old/../new/plan.pdf", "plan.pdf"},
        {"/../plan.pdf", "plan.pdf"},
        {"/a b/Ü ber.pdf", "Ü ber.pdf"},
        {"Users/ann/Report.pdf", std::nullopt},
        {"/Users/ann/Report.pdf.txt", std::nullopt},
        {"/Users/ann/Report", std::nullopt},
        {std::string("/Users/ann\0/Report.pdf", 22), std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const ParseOutcome outcome = pdfExpertParseWindow({tab(c.path, {document(c.path)})});
        if (!c.title) {
            EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::notHandled) << c.path;
            continue;
        }
        ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled) << c.path;
        EXPECT_EQ(outcome.items().front().title, c.title) << c.path;
    }
}

TEST(PDFExpertParser, StandardisingIsLexical) {
    const std::pair<std::string, std::string> cases[] = {
        {"/a/./b.pdf", "/a/b.pdf"},
        {"/a/b/../c.pdf", "/a/c.pdf"},
        {"/a/b/c/../../d.pdf", "/a/d.pdf"},
        {"/../../x.pdf", "/x.pdf"},
        {"/a/..b/.c.pdf", "/a/..b/.c.pdf"},
        {"/a/b/..", "/a/"},
        {"/a/b/.", "/a/b/"},
        // A link in the path is not followed: /proc/self/cwd stays as written.
        {"/proc/self/cwd/x.pdf", "/proc/self/cwd/x.pdf"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(PDFExpertParser::standardizedPath(path), expected) << path;
}

TEST(PDFExpertParser, ViewsThatDoNotNameOneFileAreNotHandled) {
    struct Case {
        std::string name;
        std::vector<N> roots;
        AppIdentity app = pdfExpert();
    };
    const auto window = [](std::vector<N> children) { return N("AXWindow", {}, std::move(children)); };
    const Case cases[] = {
        {"document view beside the tab view", {window({tab("/a.pdf", {}), document("/a.pdf")})}},
        {"second document view", {window({tab("/a.pdf", {document("/a.pdf")}), N("AXGroup", {}, {document("/a.pdf")})})}},
        {"second tab view", {window({tab("/a.pdf", {document("/a.pdf")}), tab("/b.pdf", {})})}},
        {"views on different files", {window({tab("/a.pdf", {document("/b.pdf")})})}},
        {"no tab view", {window({document("/a.pdf")})}},
        {"identifier prefix in another case",
         {window({N("AXGroup", {.identifier = "pdftabcontentview /a.pdf"}, {document("/a.pdf")})})}},
        {"view of another role", {window({tab("/a.pdf", {document("/a.pdf", "AXScrollArea")})})}},
        {"no window", {N("AXGroup", {}, {tab("/a.pdf", {document("/a.pdf")})})}},
        {"two windows", {window({tab("/a.pdf", {document("/a.pdf")})}), window({})}},
        {"another application", {window({tab("/a.pdf", {document("/a.pdf")})})}, pdfExpert("com.readdle.pdfexpert-mac")},
        {"no application id", {window({tab("/a.pdf", {document("/a.pdf")})})}, pdfExpert(std::nullopt)},
    };
    for (const Case& c : cases) EXPECT_EQ(parseRoots(c.roots, c.app).outcomeCase(), ParseOutcome::Case::notHandled) << c.name;
    // Roles are compared ignoring case.
    EXPECT_EQ(pdfExpertParseWindow({tab("/a.pdf", {document("/a.pdf", "axgroup")}, "AXUNKNOWN")}).outcomeCase(),
              ParseOutcome::Case::handled);
}

TEST(PDFExpertParser, TabsFixture) {
    CapturedWindow window = loadWindow("app-pdfexpert-tabs");
    window.app.platform = semantic::Platform::linux;
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(pdfExpertParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().front().title, "tide-tables-2026.pdf");
    EXPECT_EQ(outcome.items().front().itemKey,
              "pdfexpert:document:" + fingerprint({"/Users/ann/Documents/Harbour/tide-tables-2026.pdf"}));
}

TEST(PDFExpertParser, Activity) {
    using Case = ActivityPolicy::Attribution::Case;
    ActivityInput input = activityFor(pdfExpert(), "b.pdf");
    EXPECT_EQ(pdfExpertParser.activity(input), ActivityPolicy(ActivityPolicy::Attribution::omit(), std::nullopt, false));
    input.documentPath = "/a/b.pdf";
    EXPECT_EQ(pdfExpertParser.activity(input)->attribution.attributionCase(), Case::automatic);
    input.documentPath.reset();
    input.selected = SemanticItem{};
    EXPECT_EQ(pdfExpertParser.activity(input), ActivityPolicy::defaultPolicy());
    EXPECT_EQ(pdfExpertParser.activity(activityFor(pdfExpert("com.readdle.pdfexpert-mac"), "b.pdf")), std::nullopt);
    EXPECT_EQ(pdfExpertParser.activityKind(pdfExpert(), "pdfexpert:document:x", {}), std::nullopt);
}

}  // namespace
