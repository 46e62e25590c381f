#include "semantic/Parsers/Web/AiyifanParser.hpp"

#include <string>
#include <vector>

#include "Platform/Foundation/Regex.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Parsers/Web/BrowserPageSelection.hpp"
#include "semantic/Parsers/Web/WebsiteHosts.hpp"
#include "semantic/Support/BuiltinPattern.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

namespace H = WebsiteHosts;
using QueryItem = ::Platform::Url::QueryItem;

constexpr std::string_view browseTitle = "浏览影视";
constexpr std::string_view untitledPlayer = "看片";
constexpr std::string_view documentSuffix = "-免费在线观看-爱壹帆国际版";

bool acceptedHost(std::string_view host) { return host == H::yfsp || host == H::yfspWww; }

bool isPlayerPath(std::string_view path) {
    const auto segments = pathSegments(path);
    return segments.size() == 2 && segments[0] == "play";
}

// The nodes below the page node that belong to the page itself: nested web areas and everything
// inside them are left out.
std::vector<NodeId> ownNodes(const SemanticTree& tree, NodeId page) {
    std::vector<NodeId> own;
    std::vector<bool> nested(tree.count(), false);
    for (NodeId id : tree.descendants(page)) {
        if (id == page) continue;
        const auto parent = tree.parent(id);
        const bool inside = parent && *parent != page && (nested[parent->rawValue] || tree.isWebArea(*parent));
        nested[id.rawValue] = inside;
        if (!inside && !tree.isWebArea(id)) own.push_back(id);
    }
    return own;
}

// The value of the first query item of that name, as written; none without one or without a value.
std::optional<std::string> firstQueryValue(const std::optional<std::vector<QueryItem>>& items, std::string_view name) {
    if (!items) return std::nullopt;
    for (const QueryItem& item : *items) {
        if (item.name == name) return item.value;
    }
    return std::nullopt;
}

}  // namespace

AiyifanParser::AiyifanParser() {
    manifest_.id = "web.yfsp.page";
    manifest_.parserVersion = "3";
    manifest_.schemaVersion = 1;
    manifest_.scope = ParserScope::app;
    manifest_.platforms = {Platform::macos, Platform::windows, Platform::linux};
    manifest_.urlPatterns = {"^https?://(?:www\\.)?" + ::Platform::Regex::escape(H::yfsp) + "(?:/|$)"};
    manifest_.requiredAttributes = {AccessibilityAttribute::title,         AccessibilityAttribute::description,
                                    AccessibilityAttribute::value,         AccessibilityAttribute::children,
                                    AccessibilityAttribute::domIdentifier, AccessibilityAttribute::domClasses};
    manifest_.appVersion = AppVersionRequirement::any();
    manifest_.supportedKinds = {SemanticKind::page};
    manifest_.priority = 110;
}

ParseOutcome AiyifanParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    if (!isChromeApp(context.app)) return ParseOutcome::notHandled();
    const auto address = browserAddress(optionalView(context.app.browserURL));
    if (!address || !acceptedHost(address->host)) return ParseOutcome::notHandled();
    const BrowserPageSelection selection = browserPageSelection(tree, address->string);
    if (selection.ambiguous) return ParseOutcome::notHandled();

    ::Platform::UrlComponents canonical = address->components;
    canonical.setScheme("https");
    canonical.setHost(std::string(H::yfspWww));
    canonical.setPort(std::nullopt);

    std::optional<std::string> title;
    std::optional<NodeId> titleNode;
    const bool player = isPlayerPath(canonical.path());
    if (!player) {
        canonical.setPath("/");
        canonical.setQuery(std::nullopt);
        canonical.setFragment(std::nullopt);
        title = std::string(browseTitle);
    } else {
        const std::vector<NodeId> nodes = selection.page ? ownNodes(tree, *selection.page) : std::vector<NodeId>{};

        std::vector<NodeId> titleNodes;
        for (NodeId id : nodes) {
            if (tree.hasClass(id, "player-title")) titleNodes.push_back(id);
        }
        if (titleNodes.size() == 1) {
            const auto limit = static_cast<std::int64_t>(pageTitleLimit);
            if (auto lines = clean(tree.textLines(titleNodes.front(), limit, {}, true))) {
                std::string joined;
                for (char c : *lines) {
                    if (c == '\n') joined += " · ";
                    else joined += c;
                }
                title = std::move(joined);
                titleNode = titleNodes.front();
            }
        } else if (titleNodes.empty() && selection.page) {
            const auto content = tree.content(*selection.page);
            if (content && content->ends_with(documentSuffix)) {
                if (auto show = clean(std::string_view(*content).substr(0, content->size() - documentSuffix.size()))) {
                    static const BuiltinPattern episode("-(\\d+)$");
                    title = episode.replacingFirst(*show, " · $1");
                }
            }
        }

        std::vector<NodeId> activeLinks;
        for (NodeId id : nodes) {
            if (tree.roleIs(id, {"AXLink", "Hyperlink"}) && tree.hasClass(id, "media-button") &&
                tree.hasClass(id, "active"))
                activeLinks.push_back(id);
        }
        if (activeLinks.size() >= 2) {
            title.reset();
            titleNode.reset();
        } else if (activeLinks.size() == 1) {
            const auto link = browserAddress(tree.url(activeLinks.front()));
            std::optional<std::string> episode;
            if (link && acceptedHost(link->host) && link->components.path() == canonical.path())
                episode = firstQueryValue(link->components.queryItems(), "id");
            if (episode && !episode->empty()) {
                auto items = canonical.queryItems();
                const auto current = firstQueryValue(items, "id");
                if (current && *current != *episode) {
                    // The address names another episode than the one the player marks.
                    title.reset();
                    titleNode.reset();
                } else if (!current) {
                    if (!items) items.emplace();
                    items->push_back({"id", *episode});
                    canonical.setQueryItems(items);
                }
            }
        }
    }

    const auto canonicalText = canonical.string();
    if (!canonicalText) return ParseOutcome::notHandled();
    ParseOutcome outcome = browserPage(context, tree, *canonicalText, "site");
    if (outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().empty())
        return ParseOutcome::notHandled();
    std::vector<SemanticItem> items = outcome.items();
    items.resize(1);
    SemanticItem& item = items.front();
    item.title = bounded(title ? *title : std::string(untitledPlayer), static_cast<std::int64_t>(pageTitleLimit));
    // The body is the title, held to the page-body limit; none when the page was not read.
    item.body.reset();
    if (selection.page && title) item.body = bounded(*title, pageBodyLimit);
    if (title) item.metadata.erase("title_source");
    else item.metadata["title_source"] = "fallback";
    if (address->string.size() <= pageTitleLimit) item.metadata["url"] = address->string;
    else item.metadata.erase("url");
    if (titleNode) item.sourceNodes = {*titleNode};
    return ParseOutcome::handled(std::move(items));
}

std::optional<ActivityPolicy> AiyifanParser::activity(const ActivityInput& input) const {
    if (!isChromeApp(input.app)) return std::nullopt;
    const auto address = browserAddress(optionalView(input.url ? input.url : input.app.browserURL));
    if (!address || !acceptedHost(address->host)) return std::nullopt;
    return ActivityPolicy(ActivityPolicy::Attribution::automatic(), "爱壹帆",
                          address->components.path().starts_with("/play/"));
}

}  // namespace semantic
