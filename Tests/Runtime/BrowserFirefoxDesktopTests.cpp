// Firefox recorded through the real pipeline (Support/BrowserDesktopTest.hpp): one browser with a
// fresh profile for the suite, its accessibility switched on, reaching nothing but the pages this
// suite serves on the loopback interface.

#include "Support/BrowserDesktopTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

constexpr const char* firefoxID = "org.mozilla.firefox";

// Firefox's window titles: the page's, an em dash and the browser's name.
std::string windowTitle(const std::string& page) { return page + " \u2014 Mozilla Firefox"; }

const char* const firefoxAlphaPage = R"(<!doctype html><html><head><title>Alpha Page</title></head><body>
<header><p>Site banner text</p></header>
<nav><a href="/beta.html">Beta link</a></nav>
<main><h1>Alpha heading</h1><p>Alpha paragraph with <b>bold words</b> and <a href="/beta.html">a link</a> inside.</p>
<p style="pointer-events: none">Alpha note that takes no pointer events.</p></main>
<footer><p>Footer words</p></footer>
</body></html>)";

const char* const firefoxBetaPage = R"(<!doctype html><html><head><title>Beta Page</title></head><body>
<main><h1>Beta heading</h1><p>Beta paragraph about rivers.</p></main>
</body></html>)";

const char* const firefoxGammaPage = R"(<!doctype html><html><head><title>Gamma Page</title></head><body>
<main><h1>Gamma heading</h1><p>Gamma paragraph about mountains.</p></main>
</body></html>)";

// A note that takes no pointer events, far below the page's view until the page moves it in, ten
// seconds after it loaded.
const char* const firefoxDeltaPage = R"(<!doctype html><html><head><title>Delta Page</title></head><body>
<main><h1>Delta heading</h1><p>Delta paragraph about lakes.</p>
<p id="note" style="pointer-events: none; position: absolute; left: 20px; top: 3000px">Delta note moved in.</p></main>
<script>setTimeout(() => { document.getElementById("note").style.top = "160px"; }, 10000);</script>
</body></html>)";

// A profile that keeps the browser to itself: accessibility on, no first-run pages, no updates,
// reports or background connections.
const char* const preferences = R"(user_pref("accessibility.force_disabled", -1);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.newtab.preload", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.search.update", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("network.proxy.type", 0);
user_pref("keyword.enabled", false);
user_pref("browser.search.suggest.enabled", false);
user_pref("browser.urlbar.suggest.searches", false);
user_pref("services.settings.server", "http://127.0.0.1:1/");
)";

class BrowserFirefoxDesktopTests : public BrowserDesktopTest {
protected:
    static void SetUpTestSuite() {
        startSession();
        browserID = firefoxID;
        if (!session) return;
        server = new PageServer;
        server->page("/alpha.html", firefoxAlphaPage);
        server->page("/beta.html", firefoxBetaPage);
        server->page("/gamma.html", firefoxGammaPage);
        server->page("/delta.html", firefoxDeltaPage);
        profile = temporaryFolder("firefox");
        std::ofstream(profile / "user.js") << preferences;
        try {
            browser = session->startProgram(
                "firefox",
                {"/usr/lib/firefox-esr/firefox-esr", "--no-remote", "--profile", profile.string(), "--width", "1000",
                 "--height", "760", server->url("/alpha.html")},
                {"GNOME_ACCESSIBILITY=1", "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/firefox-esr.desktop"});
        } catch (const std::exception& error) {
            startError = error.what();
        }
    }
};

// Gecko gives paragraphs and headings their text with no text objects below them: their texts are
// read all the same, and the page's body is the main landmark's. Gecko tells a paragraph that takes no
// pointer events as offscreen, as it does any element that appeared after the page's last paint: it is
// read as it shows.
TEST_F(BrowserFirefoxDesktopTests, ReadsParagraphTextsAndTheMainLandmarksBody) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    record();
    const ParsedFrame* found = nullptr;
    const auto hasLink = [](const ParsedFrame& frame) {
        return std::any_of(frame.snapshot().nodes.begin(), frame.snapshot().nodes.end(),
                           [](const auto& node) { return node.role == "AXLink" && node.text == "a link"; });
    };
    const auto bodyOf = [](const ParsedFrame& frame) {
        const auto page = frame.page();
        return page ? page->body.value_or("") : std::string();
    };
    const ParsedFrame* lastRead = nullptr;
    ASSERT_TRUE(settle(
        [&] {
            // Firefox names and fills a page a moment after it appears: its first frames may lack both.
            // On a busy machine a walk can also end at its time budget anywhere in the page, and a frame
            // can come without the heading's text (seen once in 20 loaded runs: a read that ran out of
            // time, or a heading filled a moment later): the frame looked at is one read past the main
            // landmark, to the footer, with the heading's text. Under load Firefox can also leave one
            // element's read unanswered in time (the note's, say): that frame lacks it, and the next
            // sample reads the page again, so the frame looked at holds the note somewhere too.
            for (const ParsedFrame* frame : framesTitled(firefoxID, windowTitle("Alpha Page")))
                if (showsPage(*frame, "/alpha.html", "Alpha Page", "Alpha paragraph with bold words and") &&
                    hasLink(*frame) && frame->text().find("Footer words") != std::string::npos &&
                    frame->text().find("Alpha note that takes no pointer events.") != std::string::npos) {
                    lastRead = frame;
                    if (bodyOf(*frame).find("Alpha heading") != std::string::npos) found = frame;
                }
            return found != nullptr;
        },
        240.0))
        << describe() << "\nthe body of the last frame read to the footer: "
        << (lastRead ? bodyOf(*lastRead) : std::string("(none)"));
    const std::string body = bodyOf(*found);
    EXPECT_NE(body.find("inside."), std::string::npos) << body;
    EXPECT_NE(body.find("Alpha note that takes no pointer events."), std::string::npos) << body;
    for (const char* outside : {"Site banner text", "Beta link", "Footer words"})
        EXPECT_EQ(body.find(outside), std::string::npos) << outside << " in " << body;
    // The link in the paragraph carries its address.
    const auto link = std::find_if(found->snapshot().nodes.begin(), found->snapshot().nodes.end(),
                                   [](const auto& node) { return node.role == "AXLink" && node.text == "a link"; });
    ASSERT_NE(link, found->snapshot().nodes.end());
    EXPECT_EQ(link->url, server->url("/beta.html"));
}

// Gecko never tells the note as showing, as it takes no pointer events: only its bounds tell that it
// moved into the page, after walks of the still page that left it out stood in for later ones.
TEST_F(BrowserFirefoxDesktopTests, AnElementMovedIntoAStillPageIsReadOnceItIsThere) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    record();
    ASSERT_TRUE(open("/delta.html"));
    const auto hasNote = [](const ParsedFrame* frame) {
        return frame->text().find("Delta note moved in.") != std::string::npos;
    };
    ASSERT_TRUE(settle([&] {
        const auto delta = framesTitled(firefoxID, windowTitle("Delta Page"));
        return std::count_if(delta.begin(), delta.end(), [](const ParsedFrame* frame) {
                   return frame->text().find("Delta paragraph about lakes.") != std::string::npos;
               }) >= 3;
    })) << describe();
    // On a machine busy enough to take ten seconds for three samples, the note may be in already.
    EXPECT_TRUE(settle(
        [&] {
            const auto delta = framesTitled(firefoxID, windowTitle("Delta Page"));
            return std::any_of(delta.begin(), delta.end(), hasNote);
        },
        60.0))
        << describe();
}

TEST_F(BrowserFirefoxDesktopTests, APageOpenedWhileRecordingIsReadWithinTwoSamples) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    record();
    ASSERT_TRUE(settle([&] { return !frames.empty(); })) << session->logs();
    const std::size_t from = frames.size();
    ASSERT_TRUE(open("/beta.html"));
    EXPECT_TRUE(showsPageWithinTwoSamples(from, windowTitle("Beta Page"), "/beta.html", "Beta Page",
                                          "Beta paragraph about rivers."));
}

TEST_F(BrowserFirefoxDesktopTests, ABrowserBroughtToTheFrontIsReadWithinTwoSamples) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    ASSERT_TRUE(open("/alpha.html"));
    record();
    ASSERT_TRUE(settle([&] { return !framesTitled(firefoxID, windowTitle("Alpha Page")).empty(); })) << frames.size();

    ASSERT_NO_THROW(session->startFixture()) << session->logs();
    ASSERT_TRUE(waitForFront(session->fixturePid())) << session->logs();
    ASSERT_TRUE(settle([&] { return !framesTitled("org.tolvi.DesktopFixture", "Fixture Form").empty(); }))
        << frames.size();
    const std::size_t from = frames.size();
    ASSERT_TRUE(focusWindowOf(browser));
    EXPECT_TRUE(showsPageWithinTwoSamples(from, windowTitle("Alpha Page"), "/alpha.html", "Alpha Page",
                                          "Alpha paragraph with bold words and"));
    session->quitFixture();
}

// Two tabs: the page read is the selected tab's, and only its text is in the frame.
TEST_F(BrowserFirefoxDesktopTests, OfTwoTabsTheSelectedOneIsRead) {
    ASSERT_TRUE(bringToFront(browser)) << session->logs();
    ASSERT_TRUE(open("/alpha.html"));
    record();
    ASSERT_TRUE(settle([&] { return !framesTitled(firefoxID, windowTitle("Alpha Page")).empty(); })) << frames.size();

    std::size_t from = frames.size();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+t"}));
    ASSERT_TRUE(open("/gamma.html"));
    EXPECT_TRUE(showsPageWithinTwoSamples(from, windowTitle("Gamma Page"), "/gamma.html", "Gamma Page",
                                          "Gamma paragraph about mountains."));
    const auto gamma = framesTitled(firefoxID, windowTitle("Gamma Page"));
    ASSERT_FALSE(gamma.empty());
    EXPECT_EQ(gamma.back()->text().find("Alpha paragraph"), std::string::npos) << gamma.back()->text();

    from = frames.size();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+Prior"}));  // the tab before
    EXPECT_TRUE(showsPageWithinTwoSamples(from, windowTitle("Alpha Page"), "/alpha.html", "Alpha Page",
                                          "Alpha paragraph with bold words and"));
    const auto alpha = framesTitled(firefoxID, windowTitle("Alpha Page"));
    EXPECT_EQ(alpha.back()->text().find("Gamma paragraph"), std::string::npos) << alpha.back()->text();
}

}  // namespace
}  // namespace Runtime::Testing
