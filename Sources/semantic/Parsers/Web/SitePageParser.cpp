#include "semantic/Parsers/Web/SitePageParser.hpp"

#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Parsers/Web/BrowserPageSelection.hpp"
#include "semantic/Parsers/Web/Website.hpp"
#include "semantic/Parsers/Web/WebsiteHosts.hpp"
#include "semantic/Support/BuiltinPattern.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

namespace H = WebsiteHosts;
namespace Text = ::Platform::Text;
using QueryItem = ::Platform::Url::QueryItem;
using QueryItems = std::vector<QueryItem>;

// What a site rule decided about the page.
struct PageDecision {
    std::optional<std::string> title;
    std::string_view keyNamespace = "site";
    // None: the page address is the URL components written out.
    std::optional<std::string> address;
    std::optional<NodeId> titleNode;
    // Set: the item's body is the title (none without a title); clear: the page body stays.
    bool titleAsBody = true;
};

// What the rules read of one frame.
struct Page {
    const SemanticTree& tree;
    std::string_view host;  // the parser's bare host
    ::Platform::UrlComponents& components;
    const BrowserAddress& address;
    std::optional<NodeId> node;
    std::vector<NodeId> nodes;  // the page node and its descendants
    std::vector<std::string_view> segments;
    std::optional<std::string> text;
};

// Text as it is shown: zero-width spaces and byte-order marks removed, then trimmed.
std::string visible(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t start = offset;
        const char32_t scalar = Text::nextScalar(text, offset);
        if (scalar == U'\u200B' || scalar == U'\uFEFF') continue;
        shown.append(text.substr(start, offset - start));
    }
    return std::string(Text::trim(shown));
}

// The text of one node: its value, else its text attribute, else its title, else the readable lines
// below it.
std::optional<std::string> nodeText(const SemanticTree& tree, NodeId id) {
    if (auto value = clean(tree.value(id))) return value;
    if (auto text = clean(tree.text(id))) return text;
    if (auto title = clean(tree.title(id))) return title;
    return tree.textLines(id, static_cast<std::int64_t>(pageTitleLimit), {}, true);
}

// The text without the suffix, trimmed; none when it does not end with it or nothing is left.
std::optional<std::string> removing(const std::optional<std::string>& text, std::string_view suffix) {
    if (!text || !text->ends_with(suffix)) return std::nullopt;
    return clean(std::string_view(*text).substr(0, text->size() - suffix.size()));
}

// Whether the node lies inside the page node rather than inside a nested document, dialog or menu.
bool inPage(const SemanticTree& tree, NodeId page, NodeId id) {
    for (auto ancestor = tree.parent(id); ancestor; ancestor = tree.parent(*ancestor)) {
        if (*ancestor == page) return true;
        if (tree.roleIs(*ancestor, {"AXWebArea", "Document", "AXDialog", "AXMenu"})) return false;
    }
    return false;
}

bool hasClassPrefix(const SemanticTree& tree, NodeId id, std::string_view prefix) {
    for (std::string_view name : tree.classes(id)) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

std::optional<NodeId> firstWithClass(const SemanticTree& tree, const std::vector<NodeId>& nodes,
                                     std::string_view name) {
    for (NodeId id : nodes) {
        if (tree.hasClass(id, name)) return id;
    }
    return std::nullopt;
}

// Keeps the query items for which `keep` holds, in their order; an absent query stays absent.
template <typename Keep>
void filterQuery(::Platform::UrlComponents& components, Keep keep) {
    auto items = components.queryItems();
    if (!items) return;
    QueryItems kept;
    for (QueryItem& item : *items) {
        if (keep(item)) kept.push_back(std::move(item));
    }
    components.setQueryItems(kept);
}

PageDecision titled(std::optional<std::string> title, std::string_view keyNamespace,
                    std::optional<std::string> address = std::nullopt) {
    PageDecision decision;
    decision.title = std::move(title);
    decision.keyNamespace = keyNamespace;
    decision.address = std::move(address);
    return decision;
}

// ---- 欧乐影院 ----

std::optional<std::string> olevodPlayerTitle(const Page& page, std::optional<NodeId>& titleNode) {
    std::optional<std::string> raw;
    for (NodeId id : page.nodes) {
        if (page.tree.domIdentifier(id) != "vodTitle") continue;
        if (auto text = nodeText(page.tree, id)) {
            raw = std::move(text);
            titleNode = id;
        }
        break;
    }
    if (!raw && page.text) {
        const std::string_view text = *page.text;
        constexpr std::string_view playingNow = "_正在立即播放_";
        constexpr std::string_view playing = "_正在播放_";
        if (const auto at = text.find(playingNow); at != std::string_view::npos) {
            raw = clean(text.substr(0, at));
        } else if (const auto at2 = text.find(playing); at2 != std::string_view::npos) {
            std::string_view rest = text.substr(at2 + playing.size());
            while (rest.starts_with('_')) rest.remove_prefix(1);
            if (!rest.empty())
                raw = std::string(text.substr(0, at2)) + " · " + std::string(rest.substr(0, rest.find('_')));
        }
    }
    if (!raw) return std::nullopt;
    static const BuiltinPattern episode("(?:\\s*·)?\\s+(第\\d+集)$");
    return episode.replacingFirst(visible(*raw), " · $1");
}

std::optional<PageDecision> olevodRule(Page& page) {
    const std::string& path = page.components.path();
    if (path.starts_with("/player/vod/")) {
        PageDecision decision;
        decision.title = olevodPlayerTitle(page, decision.titleNode);
        return decision;
    }
    if (path.starts_with("/details-")) {
        PageDecision decision;
        if (const auto background = firstWithClass(page.tree, page.nodes, "pc-details-bg")) {
            for (NodeId id : page.nodes) {
                if (!page.tree.below(id, *background) || !page.tree.hasClass(id, "title")) continue;
                if (auto text = nodeText(page.tree, id)) {
                    decision.title = *text + " · 详情";
                    decision.titleNode = id;
                }
                break;
            }
        }
        return decision;
    }
    if (path == "/tabs-1.html") return titled("浏览影片", "chrome", page.address.string);
    if (path == "/tabs-2.html") return titled("浏览连续剧", "chrome");
    if (path == "/tabs-4.html") return titled("浏览动漫", "chrome");
    if (!page.segments.empty() && page.segments.front() == "nav") {
        std::string filters;
        for (std::size_t i = 1; i < page.segments.size(); ++i) {
            std::string segment = ::Platform::Url::decodedSegment(page.segments[i]);
            for (std::size_t at; (at = segment.find(".html")) != std::string::npos;) segment.erase(at, 5);
            if (segment.starts_with("全部")) continue;
            if (!filters.empty()) filters += " · ";
            filters += segment;
        }
        return titled("浏览" + filters, "site");
    }
    if (path == "/") return titled("欧乐影院首页", "site");
    return std::nullopt;
}

// ---- 哔哩哔哩 ----

std::optional<PageDecision> bilibiliRule(Page& page) {
    static const BuiltinPattern videoID("^(?:BV[A-Za-z0-9]+|av[0-9]+)$");
    auto& components = page.components;
    if (page.segments.size() == 2 && page.segments[0] == "video" && videoID.isFound(page.segments[1])) {
        const std::string id(page.segments[1]);
        components.setScheme("https");
        components.setHost("www." + std::string(page.host));
        components.setPort(std::nullopt);
        components.setPath("/video/" + id + "/");
        components.setFragment(std::nullopt);
        filterQuery(components, [](const QueryItem& item) { return item.name == "p" && item.value != "1"; });

        PageDecision decision;
        if (const auto node = firstWithClass(page.tree, page.nodes, "video-title")) {
            if (auto text = nodeText(page.tree, *node)) {
                decision.title = std::move(text);
                decision.titleNode = node;
            }
        }
        if (!decision.title) decision.title = removing(page.text, "_哔哩哔哩_bilibili");
        if (const auto items = components.queryItems(); items && decision.title) {
            for (const QueryItem& item : *items) {
                if (item.name != "p") continue;
                if (item.value) *decision.title += " · P" + *item.value;
                break;
            }
        }
        return decision;
    }
    if (components.path() == "/") {
        filterQuery(components, [](const QueryItem& item) { return item.name != "spm_id_from"; });
        return titled("哔哩哔哩首页", "site");
    }
    if (components.scheme() != "https" || components.path() != "/guochuang/") return std::nullopt;
    return titled("浏览国创", "chrome", page.address.string);
}

// ---- YouTube ----

// The channel name in the header of a channel page, with its heading node, when the header is the
// page's own and shows the handle.
std::optional<std::pair<std::string, NodeId>> youtubeChannelHeader(const Page& page, std::string_view handle) {
    const SemanticTree& tree = page.tree;
    if (!page.node) return std::nullopt;
    const auto own = browserAddress(tree.url(*page.node));
    if (!own || own->string != page.address.string) return std::nullopt;

    std::optional<NodeId> header;
    for (NodeId id : page.nodes) {
        if (tree.domIdentifier(id) != "page-header" || !tree.hasClass(id, "ytd-tabbed-page-header") ||
            !inPage(tree, *page.node, id))
            continue;
        if (header) return std::nullopt;
        header = id;
    }
    if (!header) return std::nullopt;

    bool showsHandle = false;
    std::optional<NodeId> heading;
    std::size_t headings = 0;
    for (NodeId id : tree.descendants(*header)) {
        if (!inPage(tree, *page.node, id)) continue;
        if (tree.roleIs(id, {"AXStaticText"}) && tree.content(id) == handle) showsHandle = true;
        if (tree.roleIs(id, {"AXHeading"}) && tree.hasClass(id, "dynamicTextViewModelH1")) {
            ++headings;
            heading = id;
        }
    }
    if (!showsHandle || headings != 1) return std::nullopt;
    auto name = tree.content(*heading);
    if (!name) return std::nullopt;
    return std::pair(std::move(*name), *heading);
}

std::optional<PageDecision> youtubeRule(Page& page) {
    auto& components = page.components;
    const std::string& path = components.path();
    const auto items = components.queryItems();
    bool watch = false;
    if (path == "/watch" && items) {
        for (const QueryItem& item : *items) {
            if (item.name == "v" && item.value && !item.value->empty()) watch = true;
        }
    }
    if (watch || (page.segments.size() == 2 && page.segments[0] == "shorts")) {
        static const BuiltinPattern count("^\\(\\d+\\)\\s*");
        PageDecision decision;
        if (auto title = removing(page.text, " - YouTube")) decision.title = count.replacingFirst(*title, "");
        filterQuery(components, [](const QueryItem& item) {
            return item.name != "si" && item.name != "feature" && item.name != "t" && item.name != "start";
        });
        return decision;
    }
    if (page.segments.size() == 1) {
        const std::string_view segment = page.segments[0];
        const std::string bare = "/" + std::string(segment);
        if (segment.starts_with('@') && segment.size() >= 2 && (path == bare || path == bare + "/")) {
            // The header shows the handle as text, not as the address writes it.
            const std::string handle = ::Platform::Url::decodedSegment(segment);
            PageDecision decision = titled(handle + " 的频道", "chrome", page.address.string);
            if (auto header = youtubeChannelHeader(page, handle)) {
                decision.title = std::move(header->first);
                decision.titleNode = header->second;
            }
            return decision;
        }
    }
    if (path == "/") {
        components.setHost("www." + std::string(page.host));
        auto written = components.string();
        if (!written) return std::nullopt;
        return titled("YouTube", "site", std::move(written));
    }
    return std::nullopt;
}

// ---- Google ----

std::optional<PageDecision> googleRule(Page& page) {
    auto& components = page.components;
    // A "+" written for a space reads as a space; an encoded plus stays a plus.
    if (const auto& query = components.query()) {
        std::string spaced;
        for (char c : *query) {
            if (c == '+') spaced += "%20";
            else spaced += c;
        }
        components.setQuery(std::move(spaced));
    }
    if (components.path() != "/search") return std::nullopt;
    const auto items = components.queryItems();
    if (!items) return std::nullopt;
    std::optional<std::string> query;
    for (const QueryItem& item : *items) {
        if (item.name != "q") continue;
        if (item.value) query = ::Platform::Url::percentDecode(*item.value);
        break;
    }
    if (!query || query->empty()) return std::nullopt;
    filterQuery(components, [](const QueryItem& item) {
        for (std::string_view dropped : {"rlz", "oq", "gs_lcrp", "sourceid", "source", "ie"}) {
            if (item.name == dropped) return false;
        }
        return true;
    });
    PageDecision decision = titled(*query + " · Google 搜索", "site");
    decision.titleAsBody = false;
    return decision;
}

// ---- X ----

// Whether every scalar of the text is a number character of any script.
bool isNumeric(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t scalar = Text::nextScalar(text, offset);
        if (u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) == U_NT_NONE) return false;
    }
    return !text.empty();
}

std::optional<PageDecision> xRule(Page& page) {
    auto& components = page.components;
    const auto& segments = page.segments;
    if (segments.size() >= 3 && segments[1] == "status" &&
        isNumeric(::Platform::Url::percentDecode(segments[2]).value_or(std::string(segments[2])))) {
        const bool media = segments.size() == 5 && (segments[3] == "photo" || segments[3] == "video") &&
                           isInteger(segments[4]);
        if (segments.size() != 3 && !media) return std::nullopt;
        const std::string handle(segments[0]), id(segments[2]);
        components.setPath("/" + handle + "/status/" + id);
        filterQuery(components, [](const QueryItem& item) { return item.name != "s" && item.name != "t"; });
        auto title = removing(page.text, " / X");
        if (!title || *title == "Home") {
            const auto decoded = [](const std::string& segment) { return ::Platform::Url::decodedSegment(segment); };
            title = "@" + decoded(handle) + " · 帖子 " + decoded(id);
        }
        return titled(std::move(title), "site");
    }
    if (segments.size() == 1 && segments[0] == "home") return titled("X 首页", "site");
    if (segments.size() == 1 && segments[0] == "notifications") return titled("X 通知", "site");
    if (segments.size() == 1 && SitePageParser::xProfileHandle(segments[0])) {
        const std::string bare = "/" + std::string(segments[0]);
        if (components.path() == bare || components.path() == bare + "/")
            return titled("@" + std::string(segments[0]) + " 的主页", "chrome");
    }
    return std::nullopt;
}

// ---- GitHub ----

std::optional<PageDecision> githubRule(Page& page) {
    auto& components = page.components;
    const auto& segments = page.segments;
    if (segments.size() == 2) {
        for (std::string_view reserved :
             {"settings", "orgs", "users", "search", "login", "features", "topics", "collections"}) {
            if (segments[0] == reserved) return std::nullopt;
        }
        PageDecision decision = titled(std::string(segments[0]) + "/" + std::string(segments[1]), "site");
        decision.titleAsBody = false;
        return decision;
    }
    if (segments.size() >= 4 && (segments[2] == "pull" || segments[2] == "issues") && isInteger(segments[3])) {
        std::string path;
        for (std::size_t i = 0; i < 4; ++i) path += "/" + std::string(segments[i]);
        PageDecision decision;
        decision.titleAsBody = false;
        // The first node that looks like the issue title decides; one without text gives the fallback.
        for (NodeId id : page.nodes) {
            if (!page.tree.hasClass(id, "markdown-title") &&
                !hasClassPrefix(page.tree, id, "PullRequestHeader-module__inlineTitle__"))
                continue;
            if (auto text = nodeText(page.tree, id)) {
                decision.title = std::move(text);
                decision.titleNode = id;
            }
            break;
        }
        if (!decision.title)
            decision.title = std::string(segments[0]) + "/" + std::string(segments[1]) + " #" + std::string(segments[3]);
        // The segments view the path: edit it only when they are no longer needed.
        components.setPath(std::move(path));
        components.setQuery(std::nullopt);
        components.setFragment(std::nullopt);
        return decision;
    }
    return std::nullopt;
}

std::string_view hostOf(SitePageParser::Site site) {
    switch (site) {
        case SitePageParser::Site::olevod: return H::olevod;
        case SitePageParser::Site::bilibili: return H::bilibili;
        case SitePageParser::Site::youtube: return H::youtube;
        case SitePageParser::Site::google: return H::google;
        case SitePageParser::Site::x: return H::x;
        case SitePageParser::Site::github: return H::github;
    }
    return {};
}

}  // namespace

bool SitePageParser::xProfileHandle(std::string_view text) {
    static constexpr std::array<std::string_view, 22> reserved{
        "home",  "notifications", "explore", "search", "messages", "settings", "i",     "intent",
        "compose", "login",       "logout",  "signup", "account",  "accounts", "oauth", "tos",
        "privacy", "about",       "help",    "download", "jobs",   "premium"};
    const std::string lower = Text::lowercased(text);
    for (std::string_view name : reserved) {
        if (lower == name) return false;
    }
    static const BuiltinPattern handle("^[A-Za-z0-9_]{1,15}$");
    return handle.isFound(text);
}

std::string_view SitePageParser::rawValue(Site site) {
    switch (site) {
        case Site::olevod: return "olevod";
        case Site::bilibili: return "bilibili";
        case Site::youtube: return "youtube";
        case Site::google: return "google";
        case Site::x: return "x";
        case Site::github: return "github";
    }
    return {};
}

std::optional<SitePageParser::Site> SitePageParser::fromRawValue(std::string_view rawValue) {
    for (Site site : allCases) {
        if (SitePageParser::rawValue(site) == rawValue) return site;
    }
    return std::nullopt;
}

SitePageParser::SitePageParser(Site site) : host_(hostOf(site)) {
    const std::string raw(rawValue(site));
    manifest_.id = "web." + raw + ".page";
    switch (site) {
        case Site::olevod: manifest_.parserVersion = "4"; break;
        case Site::bilibili: manifest_.parserVersion = "2"; break;
        case Site::youtube: manifest_.parserVersion = "3"; break;
        case Site::google: manifest_.parserVersion = "1"; break;
        case Site::x: manifest_.parserVersion = "2"; break;
        case Site::github: manifest_.parserVersion = "1"; break;
    }
    manifest_.schemaVersion = 1;
    manifest_.scope = ParserScope::app;
    manifest_.platforms = {Platform::macos, Platform::windows, Platform::linux};
    const std::string scheme = site == Site::bilibili ? "^https?://" : "^https://";
    const std::string end = site == Site::youtube ? "(?:/|[?#]|$)" : "/";
    manifest_.urlPatterns = {scheme + "(?:www\\.)?" + ::Platform::Regex::escape(host_) + end};
    manifest_.requiredAttributes = {AccessibilityAttribute::title,         AccessibilityAttribute::description,
                                    AccessibilityAttribute::value,         AccessibilityAttribute::children,
                                    AccessibilityAttribute::domIdentifier, AccessibilityAttribute::domClasses};
    manifest_.appVersion = AppVersionRequirement::any();
    manifest_.supportedKinds = {SemanticKind::page};
    manifest_.priority = 110;
}

ParseOutcome SitePageParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    if (!isChromeApp(context.app)) return ParseOutcome::notHandled();
    const auto address = browserAddress(optionalView(context.app.browserURL));
    if (!address) return ParseOutcome::notHandled();
    if (address->host != host_ && address->host != "www." + host_) return ParseOutcome::notHandled();
    const auto siteName = Website::name(address->string);
    if (!siteName) return ParseOutcome::notHandled();
    const BrowserPageSelection selection = browserPageSelection(tree, address->string);
    if (selection.ambiguous) return ParseOutcome::notHandled();

    ::Platform::UrlComponents components = address->components;
    Page page{tree, host_, components, *address, selection.page, {}, pathSegments(components.path()), std::nullopt};
    if (selection.page) {
        page.nodes = tree.descendants(*selection.page);
        if (auto content = tree.content(*selection.page)) page.text = visible(*content);
    }

    std::optional<PageDecision> decision;
    if (*siteName == "欧乐影院") decision = olevodRule(page);
    else if (*siteName == "哔哩哔哩") decision = bilibiliRule(page);
    else if (*siteName == "YouTube") decision = youtubeRule(page);
    else if (*siteName == "Google") decision = googleRule(page);
    else if (*siteName == "X") decision = xRule(page);
    else if (*siteName == "GitHub") decision = githubRule(page);
    if (!decision) return ParseOutcome::notHandled();

    if (const auto items = components.queryItems(); items && items->empty()) components.setQuery(std::nullopt);
    std::string pageAddress;
    if (decision->address) {
        pageAddress = std::move(*decision->address);
    } else if (auto written = components.string()) {
        pageAddress = std::move(*written);
    } else {
        return ParseOutcome::notHandled();
    }

    ParseOutcome outcome = browserPage(context, tree, pageAddress, decision->keyNamespace);
    if (outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().empty())
        return ParseOutcome::notHandled();
    std::vector<SemanticItem> items = outcome.items();
    SemanticItem& item = items.front();
    if (*siteName == "GitHub") item.itemKey = githubPageKey(pageAddress);
    if (decision->title) {
        const std::string title = visible(*decision->title);
        item.title = bounded(title, static_cast<std::int64_t>(pageTitleLimit));
        item.metadata.erase("title_source");
        // A title read from one node has no bound of its own: as the body it keeps to the page limit.
        if (decision->titleAsBody) item.body = bounded(title, pageBodyLimit);
    } else {
        item.title = *siteName;
        item.metadata["title_source"] = "fallback";
        if (decision->titleAsBody) item.body.reset();
    }
    if (decision->titleNode) item.sourceNodes = {*decision->titleNode};
    items.resize(1);
    return ParseOutcome::handled(std::move(items));
}

}  // namespace semantic
