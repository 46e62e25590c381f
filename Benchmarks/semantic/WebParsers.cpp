#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "semantic/Parsers/WindowFixture.hpp"
#include "semantic/Parsers/Web/AiyifanParser.hpp"
#include "semantic/Parsers/Web/AmazonParser.hpp"
#include "semantic/Parsers/Web/BilibiliSearchParser.hpp"
#include "semantic/Parsers/Web/ChromeParser.hpp"
#include "semantic/Parsers/Web/NotionPageParser.hpp"
#include "semantic/Parsers/Web/SitePageParser.hpp"
#include "semantic/Parsers/Web/WebContentParser.hpp"
#include "semantic/Parsers/Web/Zip0Parser.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

CapturedAccessibilityNode node(std::uint8_t depth, std::string role, std::string text = {}) {
    CapturedAccessibilityNode n;
    n.depth = depth;
    n.role = std::move(role);
    n.text = std::move(text);
    return n;
}

// A Chrome page of about `size` nodes shaped like a long article: banner and navigation landmarks,
// a main landmark of sections (heading, paragraphs, links, images, nested groups), an embedded frame
// and a footer.
CapturedWindow page(std::size_t size,
                    const std::string& url = "https://www.harbourtimes.example/longread/2026/harbour?ref=home") {
    CapturedWindow window;
    window.app.platform = semantic::Platform::linux;
    window.app.appID = "com.google.Chrome";
    window.app.displayName = "Google Chrome";
    window.app.browserURL = url;
    auto& nodes = window.nodes;
    nodes.push_back(node(0, "AXWindow", "The long read - Google Chrome"));
    nodes.push_back(node(1, "AXToolbar"));
    for (const char* label : {"Back", "Forward", "Reload"}) nodes.push_back(node(2, "AXButton", label));
    auto area = node(1, "AXWebArea", "The long read");
    area.url = url;
    area.className = "RootWebArea";
    nodes.push_back(area);
    auto banner = node(2, "AXGroup");
    banner.className = "AXLandmarkBanner";
    nodes.push_back(banner);
    auto navigation = node(2, "AXGroup");
    navigation.className = "AXLandmarkNavigation";
    nodes.push_back(navigation);
    for (int i = 0; i < 40; ++i) nodes.push_back(node(3, "AXLink", "Section " + std::to_string(i)));
    auto main = node(2, "AXGroup");
    main.className = "AXLandmarkMain article";
    nodes.push_back(main);
    for (int section = 0; nodes.size() + 40 < size; ++section) {
        auto group = node(3, "AXGroup");
        group.className = "section s" + std::to_string(section % 20);
        group.domIdentifier = "section-" + std::to_string(section);
        nodes.push_back(group);
        nodes.push_back(node(4, "AXHeading", "Part " + std::to_string(section)));
        for (int p = 0; p < 6; ++p) {
            auto paragraph = node(4, "AXGroup");
            paragraph.className = "paragraph";
            nodes.push_back(paragraph);
            nodes.push_back(node(5, "AXStaticText",
                                 "Paragraph " + std::to_string(section) + "." + std::to_string(p) +
                                     " of the long read about the harbour, its promenade and the people who walk it."));
            if (p % 3 == 0) nodes.push_back(node(5, "AXLink", "Further reading " + std::to_string(section)));
        }
        auto image = node(4, "AXImage");
        image.helpText = "Photo " + std::to_string(section);
        nodes.push_back(image);
        if (section == 3) {
            auto frame = node(4, "AXWebArea", "Embedded player");
            frame.url = "https://player.example/embed/1";
            nodes.push_back(frame);
            for (int i = 0; i < 10; ++i) nodes.push_back(node(5, "AXStaticText", "Caption " + std::to_string(i)));
        }
    }
    auto footer = node(2, "AXGroup");
    footer.className = "AXLandmarkContentInfo";
    nodes.push_back(footer);
    while (nodes.size() < size) nodes.push_back(node(3, "AXLink", "Footer " + std::to_string(nodes.size())));
    return window;
}

void chromeOn(benchmark::State& state, const CapturedWindow& window) {
    const ChromeParser chrome;
    const SemanticTree tree = window.tree();
    const ParseContext context = window.context(tree);
    for (auto _ : state) {
        ParseOutcome outcome = chrome.parse(context, tree);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

void chromeOnNewsArticle(benchmark::State& state) { chromeOn(state, loadWindow("chrome-news-article")); }
void chromeOnYouTubeWatch(benchmark::State& state) { chromeOn(state, loadWindow("chrome-youtube-watch")); }
void chromeOnPage(benchmark::State& state) { chromeOn(state, page(static_cast<std::size_t>(state.range(0)))); }

void webParserOn(benchmark::State& state, const SemanticParser& parser, const CapturedWindow& window) {
    const SemanticTree tree = window.tree();
    const ParseContext context = window.context(tree);
    for (auto _ : state) {
        ParseOutcome outcome = parser.parse(context, tree);
        benchmark::DoNotOptimize(outcome);
    }
    if (parser.parse(context, tree).outcomeCase() != ParseOutcome::Case::handled) state.SkipWithError("not handled");
    state.counters["nodes"] = static_cast<double>(tree.count());
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

void youtubeOnWatch(benchmark::State& state) {
    webParserOn(state, SitePageParser(SitePageParser::Site::youtube), loadWindow("chrome-youtube-watch"));
}
void bilibiliOnVideo(benchmark::State& state) {
    webParserOn(state, SitePageParser(SitePageParser::Site::bilibili), loadWindow("chrome-bilibili-video"));
}
void olevodOnPlayer(benchmark::State& state) {
    webParserOn(state, SitePageParser(SitePageParser::Site::olevod), loadWindow("chrome-olevod-player"));
}
void aiyifanOnPlayer(benchmark::State& state) { webParserOn(state, AiyifanParser(), loadWindow("chrome-aiyifan-player")); }
void zip0OnWatch(benchmark::State& state) { webParserOn(state, Zip0Parser(), loadWindow("chrome-zip0-watch")); }
// A long watch page: the site parser reads every page node for its markers.
void youtubeOnPage(benchmark::State& state) {
    webParserOn(state, SitePageParser(SitePageParser::Site::youtube),
             page(static_cast<std::size_t>(state.range(0)), "https://www.youtube.com/watch?v=M7lc1UVf-VE&t=42s"));
}
void aiyifanOnPage(benchmark::State& state) {
    webParserOn(state, AiyifanParser(), page(static_cast<std::size_t>(state.range(0)), "https://www.yfsp.tv/play/Xk2Lm9"));
}

void githubThreadOnPullRequest(benchmark::State& state) {
    webParserOn(state, WebContentParser("github"), loadWindow("chrome-github-pull-request"));
}
void hackernewsOnItem(benchmark::State& state) {
    webParserOn(state, WebContentParser("hackernews"), loadWindow("chrome-hackernews-item"));
}
void wikipediaOnArticle(benchmark::State& state) {
    webParserOn(state, WebContentParser("wikipedia"), loadWindow("chrome-wikipedia-article"));
}
void googleOnResults(benchmark::State& state) {
    webParserOn(state, SitePageParser(SitePageParser::Site::google), loadWindow("chrome-google-results"));
}
void xOnPost(benchmark::State& state) {
    webParserOn(state, SitePageParser(SitePageParser::Site::x), loadWindow("chrome-x-post"));
}
void githubPageOnPullRequest(benchmark::State& state) {
    webParserOn(state, SitePageParser(SitePageParser::Site::github), loadWindow("chrome-github-pull-request"));
}
void amazonOnProduct(benchmark::State& state) { webParserOn(state, AmazonParser(), loadWindow("chrome-amazon-product")); }
void notionOnSharedPage(benchmark::State& state) {
    webParserOn(state, NotionPageParser(), loadWindow("chrome-notion-page"));
}
void bilibiliSearchOnResults(benchmark::State& state) {
    webParserOn(state, BilibiliSearchParser(), loadWindow("chrome-bilibili-search"));
}

// A long pull request: `size` nodes of comments, each a post with a header, an author and a body,
// below a sidebar; the thread reader decides the exclusion of every node it reads.
CapturedWindow pullRequest(std::size_t size) {
    const std::string url = "https://github.com/harbourworks/promenade/pull/128";
    CapturedWindow window = page(0, url);
    auto& nodes = window.nodes;
    nodes.resize(5);  // the window, the toolbar and its buttons
    auto area = node(1, "AXWebArea", "Pull request");
    area.url = url;
    nodes.push_back(area);
    auto title = node(2, "AXHeading", "Widen the promenade walkway");
    title.className = "markdown-title";
    nodes.push_back(title);
    auto sidebar = node(2, "AXGroup");
    sidebar.className = "Layout-sidebar";
    nodes.push_back(sidebar);
    for (int i = 0; i < 40; ++i) nodes.push_back(node(3, "AXLink", "Reviewer " + std::to_string(i)));
    for (int post = 0; nodes.size() + 12 <= size; ++post) {
        auto group = node(2, "AXGroup");
        group.className = "timeline-comment-group js-minimizable-comment-group";
        group.domIdentifier = "issuecomment-" + std::to_string(post);
        nodes.push_back(group);
        auto header = node(3, "AXGroup");
        header.className = "timeline-comment-header";
        nodes.push_back(header);
        auto author = node(4, "AXLink", "reviewer" + std::to_string(post % 7));
        author.className = "author Link--primary";
        nodes.push_back(author);
        auto actions = node(4, "AXGroup");
        actions.className = "timeline-comment-actions";
        nodes.push_back(actions);
        nodes.push_back(node(5, "AXButton", "Show options"));
        auto body = node(3, "AXGroup");
        body.className = "comment-body markdown-body js-comment-body";
        nodes.push_back(body);
        for (int p = 0; p < 6; ++p) {
            nodes.push_back(node(4, "AXStaticText", "Line " + std::to_string(p) + " of comment " + std::to_string(post) +
                                                        ": widen the walkway by two metres near the lighthouse."));
        }
    }
    while (nodes.size() < size) nodes.push_back(node(2, "AXStaticText", "Footer " + std::to_string(nodes.size())));
    return window;
}

void githubThreadOnPage(benchmark::State& state) {
    webParserOn(state, WebContentParser("github"), pullRequest(static_cast<std::size_t>(state.range(0))));
}
// A long article read as one Wikipedia article container.
void wikipediaOnPage(benchmark::State& state) {
    CapturedWindow window = page(static_cast<std::size_t>(state.range(0)), "https://en.wikipedia.org/wiki/Harbour");
    for (auto& n : window.nodes) {
        if (n.className == "AXLandmarkMain article") n.className = "AXLandmarkMain mw-parser-output";
    }
    webParserOn(state, WebContentParser("wikipedia"), window);
}
void notionOnPage(benchmark::State& state) {
    const std::string url = "https://app.notion.com/p/harbourworks/Roadmap-2c1f0e7a9b3d4e5f8a6b7c8d9e0f1a2b";
    CapturedWindow window = page(0, url);
    window.app.platform = semantic::Platform::macos;
    auto& nodes = window.nodes;
    nodes.resize(5);
    auto area = node(1, "AXWebArea", "Roadmap | Notion");
    area.url = url;
    nodes.push_back(area);
    auto frame = node(2, "AXGroup");
    frame.domIdentifier = "main";
    frame.className = "notion-frame";
    nodes.push_back(frame);
    while (nodes.size() + 2 <= static_cast<std::size_t>(state.range(0))) {
        auto block = node(3, "AXGroup");
        block.className = "notion-text-block";
        nodes.push_back(block);
        auto text = node(4, "AXTextArea");
        text.value = "Block " + std::to_string(nodes.size()) + " of the roadmap for the harbour promenade.";
        nodes.push_back(text);
    }
    webParserOn(state, NotionPageParser(), window);
}

// For comparison: one scan of every node for eight class or identifier markers.
void markerScan(benchmark::State& state) {
    const SemanticTree tree = page(static_cast<std::size_t>(state.range(0))).tree();
    const std::vector<std::string_view> markers{"comment", "author", "byline", "sidebar",
                                                "toc",     "title",  "footer", "share"};
    for (auto _ : state) {
        std::size_t marked = 0;
        for (NodeId id : tree.allNodes()) marked += tree.marker(id, markers) ? 1 : 0;
        benchmark::DoNotOptimize(marked);
    }
    state.SetComplexityN(static_cast<std::int64_t>(tree.count()));
}

}  // namespace

BENCHMARK(chromeOnNewsArticle)->Unit(benchmark::kMicrosecond);
BENCHMARK(chromeOnYouTubeWatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(chromeOnPage)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(youtubeOnWatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(bilibiliOnVideo)->Unit(benchmark::kMicrosecond);
BENCHMARK(olevodOnPlayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(aiyifanOnPlayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(zip0OnWatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(youtubeOnPage)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(aiyifanOnPage)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(githubThreadOnPullRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(hackernewsOnItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(wikipediaOnArticle)->Unit(benchmark::kMicrosecond);
BENCHMARK(googleOnResults)->Unit(benchmark::kMicrosecond);
BENCHMARK(xOnPost)->Unit(benchmark::kMicrosecond);
BENCHMARK(githubPageOnPullRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(amazonOnProduct)->Unit(benchmark::kMicrosecond);
BENCHMARK(notionOnSharedPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(bilibiliSearchOnResults)->Unit(benchmark::kMicrosecond);
BENCHMARK(githubThreadOnPage)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(wikipediaOnPage)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(notionOnPage)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(markerScan)->Arg(5000)->Unit(benchmark::kMicrosecond);
