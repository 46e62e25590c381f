// Chromium recorded through the real pipeline (Support/BrowserDesktopTest.hpp): one browser with a
// fresh profile for the suite, its accessibility switched on, reaching nothing but the pages this
// suite serves on the loopback interface.

#include "Support/BrowserDesktopTest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

constexpr const char* chromeID = "com.google.Chrome";

const char* const alphaPage = R"(<!doctype html><html><head><title>Alpha Page</title></head><body>
<header><p>Site banner text</p></header>
<nav><a href="/beta.html">Beta link</a></nav>
<main><h1>Alpha heading</h1><p>Alpha paragraph with <b>bold words</b> inside.</p></main>
<footer><p>Footer words</p></footer>
</body></html>)";

const char* const betaPage = R"(<!doctype html><html><head><title>Beta Page</title></head><body>
<main><h1>Beta heading</h1><p>Beta paragraph about rivers.</p></main>
</body></html>)";

// A conversation as a web application lays one out: a list of messages, each a document.
const char* const messagesPage = R"(<!doctype html><html><head><title>Messages Page</title></head><body>
<main><div role="list" aria-label="Messages in general">
<div role="listitem"><div role="document"><span class="c-message__sender">Ada</span>
<div class="c-message_kit__text">First message body</div></div></div>
<div role="listitem"><div role="document"><span class="c-message__sender">Bo</span>
<div class="c-message_kit__text">Second message body</div></div></div>
</div></main>
</body></html>)";

// A page longer than the window, to scroll.
std::string longPage() {
    std::string page = "<!doctype html><html><head><title>Long Page</title></head><body><main><h1>Long heading</h1>";
    for (int i = 1; i <= 60; ++i)
        page += "<p>Paragraph " + std::to_string(i) + " of the long page, with words enough for a line.</p>";
    return page + "</main></body></html>";
}

class BrowserChromiumDesktopTests : public BrowserDesktopTest {
protected:
    static void SetUpTestSuite() {
        startSession();
        browserID = chromeID;
        if (!session) return;
        server = new PageServer;
        server->page("/alpha.html", alphaPage);
        server->page("/beta.html", betaPage);
        server->page("/messages.html", messagesPage);
        server->page("/long.html", longPage());
        profile = temporaryFolder("chromium");
        try {
            browser = session->startProgram(
                "chromium",
                {"/usr/bin/chromium", "--no-sandbox", "--user-data-dir=" + profile.string(), "--no-first-run",
                 "--no-default-browser-check", "--force-renderer-accessibility", "--disable-gpu",
                 "--password-store=basic", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-default-apps", "--no-proxy-server",
                 "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1", "--window-position=0,0",
                 "--window-size=1000,760", server->url("/alpha.html")},
                {"ACCESSIBILITY_ENABLED=1", "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/chromium.desktop"});
        } catch (const std::exception& error) {
            startError = error.what();
        }
    }
};

// The window's controls come before the page in the tree; the page is read first all the same, so
// a walk cut short by its node budget still holds it.
TEST_F(BrowserChromiumDesktopTests, ReadsThePageFirstWithinASmallNodeBudget) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    ruvuzavoreduvoz::TreeWalkerConfig config;
    config.maxNodesOverride = 40;
    config.walkTimeoutOverride = 5.0;
    std::optional<ruvuzavoreduvoz::TreeSnapshot> snapshot;
    ASSERT_TRUE(settle([&] {
        snapshot = snapshotNow(config);
        return snapshot && snapshot->windowTitle == "Alpha Page - Chromium" && snapshot->browserURL;
    })) << (snapshot ? snapshot->windowTitle : "no snapshot") << session->logs();
    EXPECT_TRUE(snapshot->truncated);
    EXPECT_EQ(snapshot->browserURL, server->url("/alpha.html"));
    std::string text;
    for (const auto& node : snapshot->nodes) text += node.text + "\n";
    EXPECT_NE(text.find("Alpha paragraph with"), std::string::npos) << text;
}

// Banner, navigation and footer are landmarks of their own: the page's body is the main landmark's.
TEST_F(BrowserChromiumDesktopTests, ThePageBodyIsTheMainLandmarksTextOnly) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    record();
    const ParsedFrame* found = nullptr;
    ASSERT_TRUE(settle([&] {
        for (const ParsedFrame* frame : framesTitled(chromeID, "Alpha Page - Chromium"))
            if (frame->page()) found = frame;
        return found != nullptr;
    })) << describe();
    const std::string body = found->page()->body.value_or("");
    EXPECT_NE(body.find("Alpha heading"), std::string::npos) << body;
    EXPECT_NE(body.find("bold words"), std::string::npos) << body;
    for (const char* outside : {"Site banner text", "Beta link", "Footer words"})
        EXPECT_EQ(body.find(outside), std::string::npos) << outside << " in " << body;
}

// Another page opened in the front tab while recording: its address, title and text in one of the
// first two samples of the retitled window, and a page record.
TEST_F(BrowserChromiumDesktopTests, APageOpenedWhileRecordingIsReadWithinTwoSamples) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    record();
    ASSERT_TRUE(settle([&] { return !frames.empty(); })) << session->logs();
    const std::size_t from = frames.size();
    ASSERT_TRUE(open("/beta.html"));
    EXPECT_TRUE(showsPageWithinTwoSamples(from, "Beta Page - Chromium", "/beta.html", "Beta Page",
                                          "Beta paragraph about rivers."));
}

// The browser brought to the front while another application was: the same, for the page it shows.
TEST_F(BrowserChromiumDesktopTests, ABrowserBroughtToTheFrontIsReadWithinTwoSamples) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    ASSERT_TRUE(open("/alpha.html"));
    record();
    ASSERT_TRUE(settle([&] { return !framesTitled(chromeID, "Alpha Page - Chromium").empty(); })) << frames.size();

    ASSERT_NO_THROW(session->startFixture()) << session->logs();
    ASSERT_TRUE(waitForFront(session->fixturePid())) << session->logs();
    ASSERT_TRUE(settle([&] { return !framesTitled("org.tolvi.DesktopFixture", "Fixture Form").empty(); }))
        << frames.size();
    const std::size_t from = frames.size();
    ASSERT_TRUE(focusWindowOf(browser));
    EXPECT_TRUE(showsPageWithinTwoSamples(from, "Alpha Page - Chromium", "/alpha.html", "Alpha Page",
                                          "Alpha paragraph with"));
    session->quitFixture();
}

// Chromium tells of its page's changes but not of a scroll: a walk of the unchanged page stands in
// for the next ones, which read a few of its elements' places and little else; once the page is
// scrolled, a walk shows it moved.
TEST_F(BrowserChromiumDesktopTests, AnUnchangedPageIsNotReadAgainUntilItIsScrolled) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    ASSERT_TRUE(open("/long.html"));
    ruvuzavoreduvoz::TreeWalkerConfig config;
    config.walkTimeoutOverride = 5.0;
    const auto heading = [](const ruvuzavoreduvoz::TreeSnapshot& snapshot) -> std::optional<ruvuzavoreduvoz::NodeBounds> {
        for (const auto& node : snapshot.nodes)
            if (node.role == "AXHeading" || node.text == "Long heading")
                if (node.bounds) return node.bounds;
        return std::nullopt;
    };
    // Walks until one reads a tenth of the messages of a complete walk before it and gives its nodes
    // (the page may still tell of its loading for a while).
    std::optional<ruvuzavoreduvoz::TreeSnapshot> full, cheap;
    std::uint64_t fullMessages = 0, cheapMessages = 0;
    const auto settledPage = [&] {
        full.reset();
        cheap.reset();
        return settle([&] {
            const std::uint64_t before = layer->messagesSent();
            auto taken = snapshotNow(config);
            const std::uint64_t messages = layer->messagesSent() - before;
            if (!taken || taken->windowTitle != "Long Page - Chromium" || taken->truncated || !heading(*taken)) return false;
            if (full && taken->nodes == full->nodes && messages * 10 < fullMessages) {
                cheap = std::move(taken);
                cheapMessages = messages;
                return true;
            }
            if (!full || messages * 10 >= fullMessages) {
                full = std::move(taken);
                fullMessages = messages;
            }
            return false;
        });
    };
    ASSERT_TRUE(settledPage()) << (full ? std::to_string(full->nodes.size()) + " nodes in " + std::to_string(fullMessages) +
                                              " messages" : "no complete walk of the page");
    const ruvuzavoreduvoz::NodeBounds top = *heading(*cheap);

    // The wheel, over the page.
    session->click(500, 400, 5);
    session->click(500, 400, 5);
    std::optional<ruvuzavoreduvoz::TreeSnapshot> scrolled;
    EXPECT_TRUE(settle([&] {
        scrolled = snapshotNow(config);
        return scrolled && heading(*scrolled) != top;
    })) << "the heading stayed at " << top.top << " of the window";
}

// The page's list of messages has the shape the parser of content lists reads: a content list of
// documents, each one message.
TEST_F(BrowserChromiumDesktopTests, AListOfMessagesIsReadByTheContentListParser) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    ASSERT_TRUE(open("/messages.html"));
    record();
    const ParsedFrame* found = nullptr;
    ASSERT_TRUE(settle([&] {
        const auto titled = framesTitled(chromeID, "Messages Page - Chromium");
        for (const ParsedFrame* frame : titled)
            if (frame->text().find("Second message body") != std::string::npos) found = frame;
        return found != nullptr;
    })) << describe();
    const semantic::ParserChainResult result = parseBatch(found->batch, "com.tinyspeck.slackmacgap");
    ASSERT_EQ(result.selectedParserID, "app.macos.slack.content_list");
    ASSERT_TRUE(result.outcome.projection());
    std::vector<std::string> bodies;
    for (const semantic::SemanticItem& item : result.outcome.projection()->items())
        if (item.kind == semantic::SemanticKind::message) bodies.push_back(item.body.value_or(""));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_NE(bodies[0].find("First message body"), std::string::npos) << bodies[0];
    EXPECT_NE(bodies[1].find("Second message body"), std::string::npos) << bodies[1];
}

}  // namespace
}  // namespace Runtime::Testing
