#include "semantic/Parsers/Web/WebContentParser.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UrlComponents.hpp"
#include "semantic/Catalog/BuiltinAppProfile.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

constexpr std::int64_t webContentTitleLimit = 512;
constexpr std::int64_t authorLimit = 128;
constexpr std::int64_t articleLimit = 32768;
// Shared by every message body of one page.
constexpr std::int64_t postBudget = 32768;
constexpr std::size_t maxMessages = 64;
// A post's DOM identifier longer than this is no identity: 64 keys made of such identifiers would
// crowd the bodies out of the frame's output budget, and the page would not be read at all.
constexpr std::size_t maxIdentifierBytes = 128;

const std::vector<std::string_view> excludedMarkers{
    "js-preview-body", "timeline-new-comment", "sidebar", "navigation", "comment-actions", "toolbar", "mw-editsection",
    "navbox",          "reflist",              "catlinks", "toc",       "vector-dropdown", "printfooter"};
const std::vector<std::string_view> excludedRoles{"AXTextArea", "AXTextField", "AXButton", "AXMenu",
                                                  "TextArea",   "Edit",        "Button"};
const std::vector<std::string_view> webContentTextRoles{"AXStaticText", "AXHeading", "AXLink", "Text", "Heading", "Hyperlink"};

enum class Site { github, gitlab, hackernews, other };

Site siteOf(std::string_view app) {
    if (app == "github") return Site::github;
    if (app == "gitlab") return Site::gitlab;
    if (app == "hackernews") return Site::hackernews;
    return Site::other;
}

struct SiteRules {
    std::vector<std::string_view> postMarkers;
    std::vector<std::string_view> bodyMarkers;
    std::vector<std::string_view> authorMarkers;
};

const SiteRules& rulesOf(Site site) {
    static const SiteRules github{{"timeline-comment", "react-issue-body", "react-issue-comment"},
                                  {"js-comment-body", "markdown-body"},
                                  {"author", "IssueBodyHeaderAuthor-module__authorLoginLink__",
                                   "ActivityHeader-module__AuthorName__"}};
    static const SiteRules gitlab{{"note-comment", "work-item-description"},
                                  {"note-text", "work-item-description"},
                                  {"author-name-link"}};
    static const SiteRules hackernews{{}, {"commtext", "toptext"}, {"hnuser"}};
    static const SiteRules none{};
    switch (site) {
        case Site::github: return github;
        case Site::gitlab: return gitlab;
        case Site::hackernews: return hackernews;
        case Site::other: return none;
    }
    return none;
}

bool webContentHasClassPrefix(const SemanticTree& tree, NodeId id, std::string_view prefix) {
    for (std::string_view name : tree.classes(id)) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

bool isTitleNode(Site site, const SemanticTree& tree, NodeId id) {
    switch (site) {
        case Site::github:
            return tree.hasClass(id, "markdown-title") ||
                   webContentHasClassPrefix(tree, id, "PullRequestHeader-module__inlineTitle__");
        case Site::gitlab: return tree.hasClass(id, "gl-heading-1");
        case Site::hackernews: return tree.hasClass(id, "titleline") || tree.hasClass(id, "title");
        case Site::other: return tree.domIdentifier(id) == "firstHeading";
    }
    return false;
}

bool isPostNode(Site site, const SemanticTree& tree, NodeId id) {
    switch (site) {
        case Site::github:
        case Site::gitlab: return tree.marker(id, rulesOf(site).postMarkers);
        case Site::hackernews:
            for (std::string_view name : tree.classes(id)) {
                if (name == "comtr" || name == "fatitem" || name == "toptext" || name == "commtext") return true;
            }
            return false;
        case Site::other: return false;
    }
    return false;
}

// Which nodes are left out of everything the parse reads: a node is excluded by its own marker or
// role, and everything below an excluded node goes with it. Each node is decided at most once per
// parse, when first asked about.
class Exclusion {
public:
    explicit Exclusion(const SemanticTree& tree)
        : tree_(tree), self_(tree.count(), unknown), inside_(tree.count(), unknown) {}

    // The node's own marker or role excludes it.
    bool excluded(NodeId id) {
        if (!tree_.contains(id)) return false;
        std::int8_t& known = self_[id.rawValue];
        if (known == unknown)
            known = tree_.marker(id, excludedMarkers) || tree_.roleIs(id, excludedRoles) ? yes : no;
        return known == yes;
    }

    // Some proper ancestor, up to the root, is excluded.
    bool insideExcluded(NodeId id) {
        if (!tree_.contains(id)) return false;
        // Walk up to the first ancestor already decided, then settle the path back down.
        std::vector<NodeId> path;
        NodeId current = id;
        while (inside_[current.rawValue] == unknown) {
            path.push_back(current);
            const auto parent = tree_.parent(current);
            if (!parent) break;
            current = *parent;
        }
        for (auto at = path.rbegin(); at != path.rend(); ++at) {
            const auto parent = tree_.parent(*at);
            const bool inside = parent && (inside_[parent->rawValue] == yes || excluded(*parent));
            inside_[at->rawValue] = inside ? yes : no;
        }
        return inside_[id.rawValue] == yes;
    }

    bool skipped(NodeId id) { return excluded(id) || insideExcluded(id); }

private:
    static constexpr std::int8_t unknown = -1, no = 0, yes = 1;
    const SemanticTree& tree_;
    std::vector<std::int8_t> self_;
    std::vector<std::int8_t> inside_;
};

// The readable text of a node: the text nodes below it (itself first) that no exclusion reaches,
// consecutive repeats dropped, joined by line feeds; else the node's own content. Cut to `limit`
// bytes, then trimmed; none when empty.
std::optional<std::string> readText(const SemanticTree& tree, Exclusion& exclusion, NodeId node, std::int64_t limit) {
    std::string joined;
    std::optional<std::string> previous;
    bool any = false;
    for (NodeId id : tree.descendants(node)) {
        if (exclusion.skipped(id)) continue;
        if (!tree.roleIs(id, webContentTextRoles)) continue;
        auto line = tree.content(id);
        if (!line || line == previous) continue;
        if (any) joined += '\n';
        joined += *line;
        any = true;
        previous = std::move(line);
        // Lines past the limit would be cut away again.
        if (limit >= 0 && joined.size() > static_cast<std::size_t>(limit)) break;
    }
    if (!any) joined = tree.content(node).value_or(std::string());
    return clean(bounded(joined, limit));
}

std::string sha256Hex(std::string_view text) { return ::Platform::digestHex(::Platform::Sha256::digest(text)); }

}  // namespace

WebContentParser::WebContentParser(std::string app) : app_(std::move(app)) {
    manifest_.id = "app." + app_ + ".web_content";
    manifest_.parserVersion = app_ == "github" ? "2" : "1";
    manifest_.schemaVersion = 1;
    manifest_.scope = ParserScope::app;
    manifest_.platforms = {Platform::macos, Platform::windows, Platform::linux};
    for (const BuiltinAppProfile& profile : builtinAppProfiles()) {
        if (profile.id != app_) continue;
        manifest_.urlPatterns = profile.urlPatterns;
        break;
    }
    manifest_.requiredAttributes = {AccessibilityAttribute::title,         AccessibilityAttribute::description,
                                    AccessibilityAttribute::value,         AccessibilityAttribute::children,
                                    AccessibilityAttribute::domIdentifier, AccessibilityAttribute::domClasses};
    manifest_.appVersion = AppVersionRequirement::any();
    manifest_.supportedKinds = {SemanticKind::conversation, SemanticKind::message, SemanticKind::document};
    manifest_.priority = 120;
}

std::string WebContentParser::canonicalAddress(std::string_view address) const {
    const std::string_view cuts = app_ == "hackernews" ? "&#" : "?#";
    std::string_view cut = address;
    while (!cut.empty() && cuts.find(cut.front()) != std::string_view::npos) cut.remove_prefix(1);
    cut = cut.substr(0, cut.find_first_of(cuts));
    if (app_ != "github") return std::string(cut);

    auto components = ::Platform::UrlComponents::parse(address);
    if (!components) return std::string(cut);
    const auto segments = pathSegments(components->path());
    if (segments.size() >= 4 && (segments[2] == "pull" || segments[2] == "issues") && isInteger(segments[3])) {
        std::string path;
        for (std::size_t i = 0; i < 4; ++i) path += "/" + std::string(segments[i]);
        components->setPath(std::move(path));
        components->setQuery(std::nullopt);
        components->setFragment(std::nullopt);
        return components->string().value_or(std::string(cut));
    }
    return std::string(address);
}

std::string WebContentParser::pageKey(std::string_view canonicalAddress) const {
    return app_ + ":" + sha256Hex(canonicalAddress);
}

ParseOutcome WebContentParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    const Site site = siteOf(app_);
    const std::string canonical = canonicalAddress(context.app.browserURL.value_or(std::string()));
    if (app_ == "wikipedia" && canonical.ends_with("/Main_Page")) return ParseOutcome::notHandled();
    const std::string key = pageKey(canonical);
    Exclusion exclusion(tree);
    const std::vector<NodeId> all = tree.allNodes();

    SemanticItem page;
    page.localID = "page";
    page.kind = app_ == "wikipedia" ? SemanticKind::document : SemanticKind::conversation;
    page.itemKey = key;
    page.identityQuality = IdentityQuality::stable;
    if (canonical.size() <= pageTitleLimit) page.metadata["url"] = canonical;
    for (NodeId id : all) {
        if (!isTitleNode(site, tree, id)) continue;
        page.title = readText(tree, exclusion, id, webContentTitleLimit);
        if (!page.title) page.title = tree.content(id);
        page.sourceNodes = {id};
        break;
    }

    if (app_ == "wikipedia") {
        for (NodeId id : all) {
            if (!tree.hasClass(id, "mw-parser-output") &&
                !(tree.domIdentifier(id) == "bodyContent" && tree.hasClass(id, "vector-body")))
                continue;
            // The first container decides: one inside excluded matter is no article.
            if (exclusion.insideExcluded(id)) return ParseOutcome::notHandled();
            page.body = readText(tree, exclusion, id, articleLimit);
            if (!page.body) return ParseOutcome::notHandled();
            page.sourceNodes.push_back(id);
            std::vector<SemanticItem> items;
            items.push_back(std::move(page));
            return ParseOutcome::handled(std::move(items));
        }
        return ParseOutcome::notHandled();
    }

    const SiteRules& rules = rulesOf(site);
    // Whether a post node lies below another post node: only the outermost post of a nest is read.
    std::vector<bool> post(tree.count(), false);
    std::vector<bool> belowPost(tree.count(), false);
    std::vector<NodeId> posts;
    for (NodeId id : all) {
        if (const auto parent = tree.parent(id)) belowPost[id.rawValue] = post[parent->rawValue] || belowPost[parent->rawValue];
        if (isPostNode(site, tree, id)) {
            post[id.rawValue] = true;
            posts.push_back(id);
        }
    }

    std::vector<SemanticItem> items;
    items.push_back(std::move(page));
    std::set<std::string> seen;
    std::int64_t budget = postBudget;
    for (NodeId node : posts) {
        if (exclusion.skipped(node) || belowPost[node.rawValue]) continue;
        if (budget <= 0 || items.size() > maxMessages) {
            items.front().metadata["truncated"] = "true";
            break;
        }
        const std::vector<NodeId> below = tree.descendants(node);
        std::optional<NodeId> bodyNode;
        for (NodeId id : below) {
            if (tree.marker(id, rules.bodyMarkers) && !exclusion.excluded(id)) {
                bodyNode = id;
                break;
            }
        }
        if (!bodyNode) continue;
        auto body = readText(tree, exclusion, *bodyNode, budget);
        if (!body) continue;

        auto domID = clean(tree.domIdentifier(node));
        if (domID && domID->size() > maxIdentifierBytes) domID.reset();
        const std::string messageKey = domID ? key + ":" + *domID : key + ":node:" + std::to_string(node.rawValue);
        if (!seen.insert(messageKey).second) continue;
        budget -= static_cast<std::int64_t>(body->size());

        std::optional<NodeId> authorNode;
        for (NodeId id : below) {
            if (id == *bodyNode || tree.below(id, *bodyNode) || !tree.marker(id, rules.authorMarkers) ||
                exclusion.excluded(id))
                continue;
            authorNode = id;
            break;
        }

        SemanticItem message;
        message.localID = "post:" + std::to_string(node.rawValue);
        message.parentLocalID = "page";
        message.kind = SemanticKind::message;
        message.itemKey = messageKey;
        message.identityQuality = domID ? IdentityQuality::stable : IdentityQuality::ephemeral;
        message.body = std::move(body);
        message.sourceNodes = {*bodyNode};
        if (authorNode) {
            message.actor = readText(tree, exclusion, *authorNode, authorLimit);
            if (!message.actor) message.actor = tree.content(*authorNode);
            message.sourceNodes.push_back(*authorNode);
        }
        items.push_back(std::move(message));
    }
    if (items.size() == 1) return ParseOutcome::notHandled();
    return ParseOutcome::handled(std::move(items));
}

}  // namespace semantic
