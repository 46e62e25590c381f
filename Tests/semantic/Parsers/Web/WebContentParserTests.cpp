#include "semantic/Parsers/Web/WebContentParser.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Regex.hpp"
#include "semantic/Catalog/BuiltinAppProfile.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const WebContentParser github("github");
const WebContentParser gitlab("gitlab");
const WebContentParser hackernews("hackernews");
const WebContentParser wikipedia("wikipedia");

const std::string pullRequest = "https://github.com/harbour/promenade/pull/42";

std::string sha256(std::string_view text) { return ::Platform::digestHex(::Platform::Sha256::digest(text)); }

ParseOutcome webContentParseAt(const WebContentParser& parser, const std::string& url, const std::vector<N>& page) {
    const auto t = tree({N("AXWindow", {.title = "Page - Google Chrome"}, {N("AXWebArea", {.url = url}, page)})});
    return runParser(parser, contextFor(chromeApp(url), t), t);
}

// A GitHub comment: a post node with its DOM id, an author link in its header and a body.
N comment(std::optional<std::string> id, std::string author, std::vector<N> body) {
    return N("AXGroup", {.domIdentifier = std::move(id), .classes = {"timeline-comment"}},
             {N("AXGroup", {.classes = {"timeline-comment-header"}},
                {N("AXLink", {.text = std::move(author), .classes = {"author", "Link--primary"}})}),
              N("AXGroup", {.classes = {"comment-body", "markdown-body", "js-comment-body"}}, std::move(body))});
}

N webContentText(std::string line) { return N("AXStaticText", {.text = std::move(line)}); }

const std::vector<SemanticItem>& itemsOf(const ParseOutcome& outcome) {
    EXPECT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    return outcome.items();
}

}  // namespace

TEST(WebContentParser, ManifestsTakeTheCatalogPatterns) {
    for (const WebContentParser* parser : {&github, &gitlab, &hackernews, &wikipedia}) {
        SCOPED_TRACE(parser->app());
        const ParserManifest& m = parser->manifest();
        EXPECT_EQ(m.id, "app." + parser->app() + ".web_content");
        EXPECT_EQ(m.parserVersion, parser->app() == "github" ? "2" : "1");
        EXPECT_EQ(m.schemaVersion, 1);
        EXPECT_EQ(m.scope, ParserScope::app);
        EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::windows,
                                                                semantic::Platform::linux}));
        EXPECT_TRUE(m.appIDs.empty());
        EXPECT_TRUE(m.executables.empty());
        std::vector<std::string> patterns;
        for (const BuiltinAppProfile& profile : builtinAppProfiles()) {
            if (profile.id == parser->app()) {
                patterns = profile.urlPatterns;
                break;
            }
        }
        ASSERT_FALSE(patterns.empty());
        EXPECT_EQ(m.urlPatterns, patterns);
        EXPECT_EQ(m.requiredAttributes,
                  (std::vector<AccessibilityAttribute>{
                      AccessibilityAttribute::title, AccessibilityAttribute::description, AccessibilityAttribute::value,
                      AccessibilityAttribute::children, AccessibilityAttribute::domIdentifier,
                      AccessibilityAttribute::domClasses}));
        EXPECT_EQ(m.supportedKinds, (std::vector<SemanticKind>{SemanticKind::conversation, SemanticKind::message,
                                                                 SemanticKind::document}));
        EXPECT_EQ(m.priority, 120);
    }
    // The patterns reach the pages this parser reads.
    const auto matches = [](const WebContentParser& parser, std::string_view address) {
        return ::Platform::Regex::compile(parser.manifest().urlPatterns.front()).isFound(address);
    };
    EXPECT_TRUE(matches(github, pullRequest + "?w=1#diff"));
    EXPECT_FALSE(matches(github, pullRequest + "/files"));
    EXPECT_TRUE(matches(hackernews, "https://news.ycombinator.com/item?id=4242&p=2#c1"));
    EXPECT_TRUE(matches(wikipedia, "https://en.wikipedia.org/wiki/Harbour"));
    EXPECT_FALSE(matches(github, "https://github.com/harbour/promenade"));
}

TEST(WebContentParser, CanonicalAddressesAndKeys) {
    struct Row {
        const WebContentParser& parser;
        std::string address, canonical;
    };
    const std::vector<Row> rows{
        {github, pullRequest, pullRequest},
        {github, pullRequest + "?notification_referrer_id=NT_1", pullRequest},
        {github, pullRequest + "#issuecomment-99", pullRequest},
        {github, pullRequest + "/files?diff=split#r1", pullRequest},
        {github, "https://github.com/harbour/promenade/issues/+7/", "https://github.com/harbour/promenade/issues/+7"},
        // Not an issue or pull request: the address stays whole.
        {github, "https://github.com/harbour/promenade/issues/new?x=1", "https://github.com/harbour/promenade/issues/new?x=1"},
        {github, "https://github.com/harbour/promenade/pull/99999999999999999999",
         "https://github.com/harbour/promenade/pull/99999999999999999999"},
        {hackernews, "https://news.ycombinator.com/item?id=4242&p=2#c1", "https://news.ycombinator.com/item?id=4242"},
        {hackernews, "https://news.ycombinator.com/item?id=4242#c1", "https://news.ycombinator.com/item?id=4242"},
        {gitlab, "https://gitlab.com/g/p/-/issues/3?x=1#note_2", "https://gitlab.com/g/p/-/issues/3"},
        {wikipedia, "https://en.wikipedia.org/wiki/Harbour#History", "https://en.wikipedia.org/wiki/Harbour"},
        {wikipedia, "https://en.wikipedia.org/wiki/Harbour?oldid=1", "https://en.wikipedia.org/wiki/Harbour"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        const std::string canonical = row.parser.canonicalAddress(row.address);
        EXPECT_EQ(canonical, row.canonical);
        EXPECT_EQ(row.parser.pageKey(canonical), row.parser.app() + ":" + sha256(row.canonical));
    }
    // A GitHub key is the shared page key of GitHub pages: plain SHA-256 of the address bytes.
    EXPECT_EQ(github.pageKey("https://github.com/o/r/pull/1"),
              "github:7d65c7e413201606c20c0f1710d6ca63d4f21e849ceea6f3514ccee3da670959");
    EXPECT_EQ(github.pageKey(pullRequest), githubPageKey(pullRequest));
}

TEST(WebContentParser, PullRequestThread) {
    const std::vector<N> page{
        N("AXHeading", {.text = "Widen the promenade", .classes = {"markdown-title"}}),
        N("AXGroup", {.classes = {"Layout-sidebar"}}, {comment("sidebar-1", "bot", {webContentText("Reviewers")})}),
        comment("issue-1", "mara", {webContentText("First line"), webContentText("First line"), webContentText("Second line"), webContentText("First line"),
                                    N("AXButton", {.text = "Copy"})}),
        // A post inside another post is read as part of the outer one only.
        N("AXGroup", {.domIdentifier = "pullrequestreview-5", .classes = {"timeline-comment-group"}},
          {comment("discussion_r6", "jon", {webContentText("Nested review comment")}),
           N("AXGroup", {.classes = {"markdown-body"}}, {webContentText("Review summary")})}),
        // The author link in the body is not the author; this post has no header.
        N("AXGroup", {.domIdentifier = "issuecomment-7", .classes = {"timeline-comment"}},
          {N("AXGroup", {.classes = {"markdown-body"}},
             {webContentText("Thanks"), N("AXLink", {.text = "@mara", .classes = {"user-mention", "author"}})})}),
        // A repeated DOM id is read once; a blank one gives a positional key.
        comment("issue-1", "mara", {webContentText("Shown twice")}),
        comment("  ", "lee", {webContentText("No id")}),
        // A post without a readable body is skipped.
        comment("issuecomment-8", "kai", {N("AXButton", {.text = "Load more"})}),
        N("AXGroup", {.classes = {"timeline-new-comment"}}, {comment("new", "me", {webContentText("Draft")})}),
    };
    const auto outcome = webContentParseAt(github, pullRequest + "/files#top", page);
    const auto& items = itemsOf(outcome);
    ASSERT_EQ(items.size(), 5u);
    const std::string key = githubPageKey(pullRequest);

    const SemanticItem& thread = items[0];
    EXPECT_EQ(thread.localID, "page");
    EXPECT_EQ(thread.kind, SemanticKind::conversation);
    EXPECT_EQ(thread.itemKey, key);
    EXPECT_EQ(thread.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(thread.title, "Widen the promenade");
    EXPECT_EQ(thread.body, std::nullopt);
    EXPECT_EQ(thread.metadata, (std::map<std::string, std::string>{{"url", pullRequest}}));
    EXPECT_EQ(thread.sourceNodes, std::vector<NodeId>{NodeId(2)});

    struct Expected {
        std::string key;
        IdentityQuality quality;
        std::string body;
        std::optional<std::string> actor;
    };
    const std::vector<Expected> expected{
        {key + ":issue-1", IdentityQuality::stable, "First line\nSecond line\nFirst line", "mara"},
        {key + ":pullrequestreview-5", IdentityQuality::stable, "Nested review comment", "jon"},
        {key + ":issuecomment-7", IdentityQuality::stable, "Thanks\n@mara", std::nullopt},
        {"", IdentityQuality::ephemeral, "No id", "lee"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const SemanticItem& message = items[i + 1];
        const std::string index = message.localID.substr(std::string("post:").size());
        EXPECT_EQ(message.localID, "post:" + index);
        EXPECT_EQ(message.itemKey, expected[i].key.empty() ? key + ":node:" + index : expected[i].key);
        EXPECT_EQ(message.parentLocalID, "page");
        EXPECT_EQ(message.kind, SemanticKind::message);
        EXPECT_EQ(message.identityQuality, expected[i].quality);
        EXPECT_EQ(message.body, expected[i].body);
        EXPECT_EQ(message.actor, expected[i].actor);
        EXPECT_EQ(message.sourceNodes.size(), expected[i].actor ? 2u : 1u);
    }
}

TEST(WebContentParser, PostsStopAtSixtyFourOrWhenTheBudgetRunsOut) {
    std::vector<N> many{N("AXHeading", {.text = "Long thread", .classes = {"markdown-title"}})};
    for (int i = 0; i < 65; ++i) many.push_back(comment("c" + std::to_string(i), "u", {webContentText("Post " + std::to_string(i))}));
    const auto outcome = webContentParseAt(github, pullRequest, many);
    const auto& items = itemsOf(outcome);
    ASSERT_EQ(items.size(), 65u);
    EXPECT_EQ(items.back().body, "Post 63");
    EXPECT_EQ(items.front().metadata.at("truncated"), "true");

    // Exactly 64 posts are all read, without the mark.
    many.pop_back();
    const auto all = webContentParseAt(github, pullRequest, many);
    EXPECT_EQ(itemsOf(all).size(), 65u);
    EXPECT_FALSE(itemsOf(all).front().metadata.contains("truncated"));

    // The bodies share 32768 bytes: the second is cut to what remains, the third finds none.
    const std::vector<N> long_{comment("a", "u", {webContentText(std::string(20000, 'a'))}),
                               comment("b", "u", {webContentText(std::string(19999, 'b') + "é")}),
                               comment("c", "u", {webContentText("short")})};
    const auto cut = webContentParseAt(github, pullRequest, long_);
    const auto& cutItems = itemsOf(cut);
    ASSERT_EQ(cutItems.size(), 3u);
    EXPECT_EQ(cutItems[1].body->size(), 20000u);
    EXPECT_EQ(cutItems[2].body, std::string(12768, 'b'));
    EXPECT_EQ(cutItems[0].metadata.at("truncated"), "true");
}

TEST(WebContentParser, OverlongDomIdentifiersAreNoIdentity) {
    // Page content chooses the identifiers: 64 posts with identifiers of 1000 bytes must not push the
    // thread past the frame's output budget (runParser checks the runtime budget).
    std::vector<N> posts;
    for (int i = 0; i < 64; ++i) posts.push_back(comment(std::to_string(i) + std::string(1000, 'x'), "u", {webContentText("Post")}));
    posts.push_back(comment(std::string(128, 'y'), "u", {webContentText("Longest identity")}));
    const auto outcome = webContentParseAt(github, pullRequest, posts);
    const auto& items = itemsOf(outcome);
    ASSERT_EQ(items.size(), 65u);
    const std::string key = githubPageKey(pullRequest);
    EXPECT_EQ(items[1].itemKey, key + ":node:" + items[1].localID.substr(5));
    EXPECT_EQ(items[1].identityQuality, IdentityQuality::ephemeral);
    EXPECT_EQ(items[0].metadata.at("truncated"), "true");

    const auto kept = webContentParseAt(github, pullRequest, {comment(std::string(128, 'y'), "u", {webContentText("Longest identity")})});
    EXPECT_EQ(itemsOf(kept)[1].itemKey, key + ":" + std::string(128, 'y'));
    EXPECT_EQ(itemsOf(kept)[1].identityQuality, IdentityQuality::stable);
}

TEST(WebContentParser, ThreadsWithoutReadablePostsAreNotHandled) {
    EXPECT_EQ(webContentParseAt(github, pullRequest, {N("AXHeading", {.text = "Title", .classes = {"markdown-title"}})})
                  .outcomeCase(),
              ParseOutcome::Case::notHandled);
    // A post whose only body lies in excluded matter.
    EXPECT_EQ(webContentParseAt(github, pullRequest, {N("AXGroup", {.classes = {"sidebar"}}, {comment("x", "u", {webContentText("a")})})})
                  .outcomeCase(),
              ParseOutcome::Case::notHandled);
}

TEST(WebContentParser, HackerNewsItem) {
    const std::string url = "https://news.ycombinator.com/item?id=4242&p=2#c1";
    const std::vector<N> page{
        N("AXGroup", {.domIdentifier = "4242", .classes = {"fatitem"}},
          {N("AXGroup", {.classes = {"titleline"}}, {N("AXLink", {.text = "Harbour promenade opens"})}),
           N("AXLink", {.text = "mara", .classes = {"hnuser"}}),
           N("AXGroup", {.classes = {"toptext"}}, {webContentText("Story text")})}),
        N("AXRow", {.domIdentifier = "4243", .classes = {"athing", "comtr"}},
          {N("AXLink", {.text = "jon", .classes = {"hnuser"}}),
           N("AXGroup", {.classes = {"commtext", "c00"}}, {webContentText("Comment one")})}),
        N("AXRow", {.domIdentifier = "4244", .classes = {"athing", "comtr"}},
          {N("AXLink", {.text = "lee", .classes = {"hnuser"}}),
           N("AXGroup", {.classes = {"commtext", "c00"}}, {webContentText("Comment two")}),
           N("AXGroup", {.classes = {"reply"}}, {N("AXLink", {.text = "reply"})})}),
    };
    const auto outcome = webContentParseAt(hackernews, url, page);
    const auto& items = itemsOf(outcome);
    ASSERT_EQ(items.size(), 4u);
    const std::string key = "hackernews:" + sha256("https://news.ycombinator.com/item?id=4242");
    EXPECT_EQ(items[0].itemKey, key);
    EXPECT_EQ(items[0].title, "Harbour promenade opens");
    EXPECT_EQ(items[0].metadata.at("url"), "https://news.ycombinator.com/item?id=4242");
    const std::vector<std::tuple<std::string, std::string, std::string>> posts{
        {key + ":4242", "Story text", "mara"}, {key + ":4243", "Comment one", "jon"}, {key + ":4244", "Comment two", "lee"}};
    for (std::size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(items[i + 1].itemKey, std::get<0>(posts[i]));
        EXPECT_EQ(items[i + 1].body, std::get<1>(posts[i]));
        EXPECT_EQ(items[i + 1].actor, std::get<2>(posts[i]));
    }
}

TEST(WebContentParser, WikipediaArticle) {
    const std::string url = "https://en.wikipedia.org/wiki/Harbour_promenade?useskin=vector#History";
    const std::string canonical = "https://en.wikipedia.org/wiki/Harbour_promenade";
    const auto article = [](std::vector<N> extra = {}) {
        std::vector<N> children{N("AXGroup", {.domIdentifier = "toc", .classes = {"vector-toc"}}, {webContentText("Contents")}),
                                N("AXHeading", {.text = "History"}),
                                N("AXLink", {.text = "edit", .classes = {"mw-editsection"}}),
                                webContentText("The promenade was built in 1890."),
                                N("AXGroup", {.classes = {"navbox"}}, {webContentText("Harbours of the coast")}),
                                N("AXGroup", {.classes = {"reflist"}}, {webContentText("1. A reference")})};
        for (N& node : extra) children.push_back(std::move(node));
        return N("AXGroup", {.classes = {"mw-content-ltr", "mw-parser-output"}}, std::move(children));
    };
    const N heading("AXHeading", {.text = "Harbour promenade", .domIdentifier = "firstHeading"});

    const auto outcome = webContentParseAt(wikipedia, url, {heading, article()});
    const auto& items = itemsOf(outcome);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, SemanticKind::document);
    EXPECT_EQ(items[0].itemKey, "wikipedia:" + sha256(canonical));
    EXPECT_EQ(items[0].title, "Harbour promenade");
    EXPECT_EQ(items[0].body, "History\nThe promenade was built in 1890.");
    EXPECT_EQ(items[0].metadata.at("url"), canonical);
    EXPECT_EQ(items[0].sourceNodes, (std::vector<NodeId>{NodeId(2), NodeId(3)}));

    // The main page, a page without an article container, and a first container inside a navbox.
    EXPECT_EQ(webContentParseAt(wikipedia, "https://en.wikipedia.org/wiki/Main_Page#x", {heading, article()}).outcomeCase(),
              ParseOutcome::Case::notHandled);
    EXPECT_EQ(webContentParseAt(wikipedia, url, {heading, N("AXGroup", {.domIdentifier = "bodyContent"}, {webContentText("x")})})
                  .outcomeCase(),
              ParseOutcome::Case::notHandled);
    EXPECT_EQ(webContentParseAt(wikipedia, url, {heading, N("AXGroup", {.classes = {"navbox"}}, {article()}), article()})
                  .outcomeCase(),
              ParseOutcome::Case::notHandled);
    // The other container form.
    const auto vector = webContentParseAt(wikipedia, url,
                                {N("AXGroup", {.domIdentifier = "bodyContent", .classes = {"vector-body"}},
                                   {webContentText("Body text")})});
    EXPECT_EQ(itemsOf(vector).front().body, "Body text");
    EXPECT_EQ(itemsOf(vector).front().title, std::nullopt);
}

TEST(WebContentParser, LongAddressesKeepTheirKeyButNoUrl) {
    const std::string url = "https://en.wikipedia.org/wiki/" + std::string(3000, 'a');
    const auto outcome = webContentParseAt(wikipedia, url, {N("AXGroup", {.classes = {"mw-parser-output"}}, {webContentText("x")})});
    const SemanticItem& item = itemsOf(outcome).front();
    EXPECT_FALSE(item.metadata.contains("url"));
    EXPECT_EQ(item.itemKey, "wikipedia:" + sha256(url));
}

TEST(WebContentParser, RealisticPullRequest) {
    const CapturedWindow window = loadWindow("chrome-github-pull-request");
    const SemanticTree t = window.tree();
    const auto outcome = runParser(github, window.context(t), t);
    const auto& items = itemsOf(outcome);
    // The description, 19 comments and 3 review comments; nothing from the sidebar or the comment form.
    ASSERT_EQ(items.size(), 24u);
    const std::string canonical = "https://github.com/harbourworks/promenade/pull/128";
    EXPECT_EQ(items[0].itemKey, githubPageKey(canonical));
    EXPECT_EQ(items[0].title, "Widen the promenade walkway");
    EXPECT_EQ(items[0].metadata.at("url"), canonical);
    EXPECT_EQ(items[1].itemKey, githubPageKey(canonical) + ":issue-2040");
    EXPECT_EQ(items[1].actor, "harbourdev");
    for (const SemanticItem& message : std::vector<SemanticItem>(items.begin() + 1, items.end())) {
        SCOPED_TRACE(message.itemKey);
        EXPECT_EQ(message.identityQuality, IdentityQuality::stable);
        ASSERT_TRUE(message.actor);
        // A mention in the body is never the author.
        EXPECT_NE(*message.actor, "@mara-lind");
        EXPECT_EQ(message.body->find("Show options"), std::string::npos);
        EXPECT_EQ(message.body->find("Leave a comment"), std::string::npos);
    }
    EXPECT_FALSE(items[0].metadata.contains("truncated"));
}

TEST(WebContentParser, RealisticHackerNewsItem) {
    const CapturedWindow window = loadWindow("chrome-hackernews-item");
    const SemanticTree t = window.tree();
    const auto outcome = runParser(hackernews, window.context(t), t);
    const auto& items = itemsOf(outcome);
    ASSERT_EQ(items.size(), 42u);  // the story text and 40 comments
    const std::string key = "hackernews:" + sha256("https://news.ycombinator.com/item?id=42424242");
    EXPECT_EQ(items[0].itemKey, key);
    EXPECT_EQ(items[0].title, "Harbour town builds a two-kilometre promenade");
    EXPECT_EQ(items[1].itemKey, key + ":42424242");
    EXPECT_EQ(items[1].actor, "maralind");
    EXPECT_EQ(items[2].itemKey, key + ":42424300");
    EXPECT_EQ(items[2].actor, "reader1");
    EXPECT_EQ(items.back().actor, "reader40");
    for (std::size_t i = 2; i < items.size(); ++i) EXPECT_EQ(items[i].body->find("reply"), std::string::npos);
}

TEST(WebContentParser, RealisticWikipediaArticle) {
    const CapturedWindow window = loadWindow("chrome-wikipedia-article");
    const SemanticTree t = window.tree();
    const auto outcome = runParser(wikipedia, window.context(t), t);
    const auto& items = itemsOf(outcome);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].itemKey, "wikipedia:" + sha256("https://en.wikipedia.org/wiki/Harbour_promenade"));
    EXPECT_EQ(items[0].title, "Harbour promenade");
    const std::string& body = *items[0].body;
    EXPECT_TRUE(body.starts_with("Location\nLocation value\n"));
    EXPECT_NE(body.find("Section 12"), std::string::npos);
    for (const char* left : {"Contents", "\nedit\n", "Harbour archive", "Harbours of the coast", "Category 1"}) {
        EXPECT_EQ(body.find(left), std::string::npos) << left;
    }
}
