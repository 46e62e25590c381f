#include "semantic/Parsers/Web/NotionPageParser.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Regex.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Parsers/Web/BrowserPageSelection.hpp"
#include "semantic/Parsers/Web/WebsiteHosts.hpp"
#include "semantic/Support/BuiltinPattern.hpp"
#include "semantic/Support/ParserText.hpp"
#include "semantic/Support/DesktopPlatform.hpp"

namespace semantic {

namespace {

namespace H = WebsiteHosts;

constexpr std::string_view siteName = "Notion";
constexpr std::string_view fallbackTitle = "Notion 页面";
constexpr std::string_view notionPageTitleSuffix = " | Notion";

// The canonical address of a shared Notion page ("/p/<space>/<slug-><32 hex digits>") shown in
// Chrome on macOS; none otherwise.
std::optional<std::string> sharedPageAddress(const AppIdentity& app) {
    if (!isMacDesktop(app.platform) || !isChromeApp(app)) return std::nullopt;
    const auto address = browserAddress(optionalView(app.browserURL));
    if (!address || address->components.scheme() != "https" || address->host != H::notionApp ||
        address->components.portText())
        return std::nullopt;
    static const BuiltinPattern pageSegment("^(?:[^/]+-)?[a-fA-F0-9]{32}$");
    const auto segments = pathSegments(address->components.path());
    if (segments.size() != 3 || segments[0] != "p" || !pageSegment.isFound(segments[2])) return std::nullopt;
    return address->string;
}

// Whether a node between `id` and `upper` (both left out) is a web area, a table, a cell, a button,
// a menu item, a collection item or the discussion panel: what such a node holds is not page text.
bool excluded(const SemanticTree& tree, NodeId id, NodeId upper) {
    for (auto at = tree.parent(id); at && *at != upper; at = tree.parent(*at)) {
        if (tree.roleIs(*at, {"AXWebArea", "AXTable", "AXCell", "AXButton", "AXMenuItem"}) ||
            tree.hasClass(*at, "notion-collection-item") || tree.hasClass(*at, "notion-page-view-discussion"))
            return true;
    }
    return false;
}

// The nodes among `within`'s descendants for which `test` holds and that `excluded` keeps below it.
template <typename Test>
std::vector<NodeId> kept(const SemanticTree& tree, NodeId within, Test test) {
    std::vector<NodeId> found;
    for (NodeId id : tree.descendants(within)) {
        if (test(id) && !excluded(tree, id, within)) found.push_back(id);
    }
    return found;
}

std::optional<std::string> firstAttribute(const SemanticTree& tree, NodeId id) {
    for (auto text : {tree.value(id), tree.text(id), tree.title(id), tree.description(id)}) {
        if (text) return clean(*text);
    }
    return std::nullopt;
}

}  // namespace

NotionPageParser::NotionPageParser() {
    manifest_.id = "web.notion.page";
    manifest_.parserVersion = "1";
    manifest_.schemaVersion = 1;
    manifest_.scope = ParserScope::app;
    manifest_.platforms = macDesktopPlatforms();
    manifest_.urlPatterns = {"^https://" + ::Platform::Regex::escape(H::notionApp) + "/p/"};
    manifest_.requiredAttributes = {AccessibilityAttribute::subrole,    AccessibilityAttribute::title,
                                    AccessibilityAttribute::description, AccessibilityAttribute::value,
                                    AccessibilityAttribute::children,   AccessibilityAttribute::identifier,
                                    AccessibilityAttribute::domIdentifier, AccessibilityAttribute::domClasses};
    manifest_.appVersion = AppVersionRequirement::any();
    manifest_.supportedKinds = {SemanticKind::page};
    manifest_.priority = 110;
}

std::optional<std::string> NotionPageParser::pageTitle(const std::optional<std::string>& title) {
    if (!title || !title->ends_with(notionPageTitleSuffix)) return std::nullopt;
    static const BuiltinPattern unreadCount("^\\([0-9]+\\+?\\)\\s+");
    const std::string name = unreadCount.replacingFirst(title->substr(0, title->size() - notionPageTitleSuffix.size()), "");
    return clean(name);
}

ParseOutcome NotionPageParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    const auto address = sharedPageAddress(context.app);
    if (!address) return ParseOutcome::notHandled();
    const BrowserPageSelection selection = browserPageSelection(tree, *address);
    if (selection.ambiguous) return ParseOutcome::empty();
    ParseOutcome outcome = browserPage(context, tree, *address, "chrome");
    if (outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().empty()) return ParseOutcome::empty();

    std::vector<SemanticItem> items = outcome.takeItems();
    items.resize(1);
    SemanticItem& item = items.front();
    item.metadata["site_name"] = std::string(siteName);
    item.title = std::string(fallbackTitle);
    item.body.reset();
    item.metadata["title_source"] = "fallback";
    item.metadata["body_status"] = "unavailable";
    const auto done = [&] { return ParseOutcome::handled(std::move(items)); };

    if (!selection.page) return done();
    const NodeId page = *selection.page;
    const auto own = browserAddress(tree.url(page));
    if (!own || own->string != *address) return done();

    const auto frames = kept(tree, page, [&](NodeId id) {
        return tree.domIdentifier(id) == "main" && tree.hasClass(id, "notion-frame");
    });

    std::optional<std::pair<std::string, NodeId>> title;
    if (frames.size() == 1) {
        std::vector<std::pair<std::string, NodeId>> candidates;
        for (NodeId block : kept(tree, frames.front(), [&](NodeId id) { return tree.hasClass(id, "notion-page-block"); })) {
            std::vector<NodeId> areas;
            for (NodeId id : tree.descendants(block)) {
                if (tree.roleIs(id, {"AXTextArea"}) && tree.hasClass(id, "content-editable-leaf-rtl")) areas.push_back(id);
            }
            if (areas.size() != 1) continue;
            if (auto text = firstAttribute(tree, areas.front())) candidates.emplace_back(std::move(*text), areas.front());
        }
        if (candidates.size() == 1) title = std::move(candidates.front());
    }
    if (!title) {
        if (auto name = pageTitle(tree.content(page))) title = std::pair(std::move(*name), page);
    }
    if (title) {
        item.title = bounded(title->first, static_cast<std::int64_t>(pageTitleLimit));
        item.metadata.erase("title_source");
        item.sourceNodes = {title->second};
    }
    if (frames.size() != 1) return done();

    std::vector<std::string> lines;
    const auto isTextBlock = [&](NodeId id) {
        return tree.hasClass(id, "notion-text-block") || tree.hasClass(id, "notion-sub_sub_header-block") ||
               tree.hasClass(id, "notion-bulleted_list-block");
    };
    for (NodeId block : kept(tree, frames.front(), isTextBlock)) {
        for (NodeId id : tree.descendants(block)) {
            if (!tree.roleIs(id, {"AXTextArea"}) || excluded(tree, id, block)) continue;
            auto line = tree.content(id);
            if (!line || (!lines.empty() && lines.back() == *line)) continue;
            lines.push_back(std::move(*line));
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    if (auto body = clean(bounded(joined, pageBodyLimit))) {
        item.body = std::move(body);
        item.metadata["body_status"] = "partial";
    }
    return done();
}

std::optional<ActivityPolicy> NotionPageParser::activity(const ActivityInput& input) const {
    if (!sharedPageAddress(input.app)) return std::nullopt;
    return ActivityPolicy(input.selected ? ActivityPolicy::Attribution::automatic() : ActivityPolicy::Attribution::omit(),
                          std::string(siteName), false);
}

}  // namespace semantic
