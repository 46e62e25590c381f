#include "semantic/Parsers/Apps/SlackWindows.hpp"

#include <array>
#include <set>
#include <utility>

#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"
#include "semantic/Catalog/CatalogHosts.hpp"
#include "semantic/Support/BuiltinPattern.hpp"

namespace semantic::slack {

namespace {

namespace Text = ::Platform::Text;

// Slack's own titles are a few hundred bytes at most; a longer title is nothing the client shows,
// and it would only cost the patterns time and push a whole item past the parse's output budget.
constexpr std::size_t titleByteLimit = 4096;

constexpr std::string_view microphoneTail = " - Slack \U0001F3A4";
constexpr std::string_view microphone = " \U0001F3A4";

struct ViewRow {
    std::string_view name;
    std::string_view identity;
};

constexpr std::array<ViewRow, 9> views{{
    {"Threads", "threads"},
    {"Home", "home"},
    {"DMs", "dms"},
    {"Later", "later"},
    {"Huddles", "huddles"},
    {"Drafts & sent", "drafts"},
    {"Agents & tools", "platform"},
    {"Activity", "activity-inbox"},
    {"Files", "unified-files"},
}};

const BuiltinPattern& conversationTitle() {
    static const BuiltinPattern pattern(
        R"(^(?:[*!]\s+)?(.+) \((Channel|DM|Group DM)\) - (.+?)(?: - [0-9]+ new items?)? - Slack$)");
    return pattern;
}

const BuiltinPattern& viewTitle() {
    static const BuiltinPattern pattern(
        R"(^(?:[*!]\s+)?(Threads|Home|DMs|Later|Huddles|Drafts & sent|Agents & tools|Activity|Files) - (.+?)(?: - [0-9]+ new items?)? - Slack$)");
    return pattern;
}

const BuiltinPattern& mainWindowMarker() {
    static const BuiltinPattern pattern(" \\[Main\\] \U0001F3E0(?:\U0001F50A)?$");
    return pattern;
}

constexpr std::string_view huddleTitleHead = R"(^(?:[*!]\s+)?)";
constexpr std::string_view huddleTitleTail = R"( - (.+?)(?: - [0-9]+ new items?)? - Slack$)";

// A match's group trimmed; none when the group is absent or blank.
std::optional<std::string> trimmedGroup(const ::Platform::RegexMatch& match, std::size_t group) {
    const auto text = match.group(group);
    if (!text) return std::nullopt;
    const std::string_view trimmed = Text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// The path of an address of the web client, as written: https, the client's host exactly, no port
// and no user information. Slack's ids are plain ASCII, so a percent-escaped piece is never one.
std::optional<std::string> webClientPath(std::string_view address) {
    const auto url = ::Platform::Url::parse(address);
    if (!url || url->scheme() != "https" || url->host() != webClientHost()) return std::nullopt;
    if (url->portText() || url->user() || url->password()) return std::nullopt;
    return url->path();
}

// The path split at every "/", empty pieces kept.
std::vector<std::string_view> pieces(std::string_view path) {
    std::vector<std::string_view> out;
    while (true) {
        const auto slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return out;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

std::string_view webClientHost() {
    static const std::string host = CatalogHosts::plain(CatalogHosts::slackWeb);
    return host;
}

std::string conversationWindowTitle(std::string_view title, bool typed) {
    const std::string_view trimmed = Text::trim(title);
    if (typed && trimmed.ends_with(microphoneTail)) return std::string(trimmed.substr(0, trimmed.size() - microphone.size()));
    const auto marker = mainWindowMarker().search(trimmed);
    if (!marker) return std::string(trimmed);
    std::string result(trimmed.substr(0, marker->start()));
    result += trimmed.substr(marker->end());
    return result;
}

std::optional<SlackConversation> SlackConversation::fromWindowTitle(std::string_view title) {
    if (title.size() > titleByteLimit) return std::nullopt;
    const std::string normalized = conversationWindowTitle(title, true);
    const auto match = conversationTitle().search(normalized);
    if (!match) return std::nullopt;
    auto name = trimmedGroup(*match, 1);
    auto workspace = trimmedGroup(*match, 3);
    const auto kind = match->group(2);
    if (!name || !workspace || !kind) return std::nullopt;
    return SlackConversation{std::move(*name), std::move(*workspace), std::string(*kind)};
}

std::optional<SlackConversation> SlackConversation::fromHuddle(std::string_view title, std::string_view threadName) {
    if (title.size() > titleByteLimit || threadName.size() > title.size()) return std::nullopt;
    const std::string normalized = conversationWindowTitle(title, false);
    // The name goes in escaped character by character, so that no text of the thread's name (a
    // parenthesis, an asterisk, a "\E") can act as pattern syntax.
    std::string source(huddleTitleHead);
    source += ::Platform::Regex::escape(threadName);
    source += huddleTitleTail;
    const auto pattern =
        ::Platform::Regex::tryCompile(source, ::Platform::Regex::Options{.timeLimit = builtinPatternTimeLimit});
    if (!pattern) return std::nullopt;
    std::optional<::Platform::RegexMatch> match;
    try {
        match = pattern->search(normalized);
    } catch (const ::Platform::RegexError&) {
        return std::nullopt;  // the engine gave up on this title: no match
    }
    if (!match) return std::nullopt;
    auto workspace = trimmedGroup(*match, 1);
    if (!workspace) return std::nullopt;
    return SlackConversation{std::string(threadName), std::move(*workspace), "DM"};
}

std::optional<SlackView> SlackView::fromWindowTitle(std::string_view title) {
    if (title.size() > titleByteLimit) return std::nullopt;
    const auto match = viewTitle().search(title);
    if (!match) return std::nullopt;
    auto workspace = trimmedGroup(*match, 2);
    const auto name = match->group(1);
    if (!workspace || !name) return std::nullopt;
    for (const ViewRow& row : views)
        if (row.name == *name) return SlackView{std::move(*workspace), std::string(row.name), std::string(row.identity)};
    return std::nullopt;
}

std::optional<SlackFile> SlackFile::fromAddress(std::string_view address) {
    const auto path = webClientPath(address);
    if (!path) return std::nullopt;
    const auto parts = pieces(*path);
    if (parts.size() != 6 || !parts[0].empty() || parts[1] != "client" || parts[3] != "unified-files")
        return std::nullopt;
    if (parts[4] != "doc" && parts[4] != "list") return std::nullopt;
    // The pieces hold no line terminator (an address cannot), so these are exactly the patterns
    // "^T[A-Z0-9]+$" and "^F[A-Z0-9]+$".
    if (!isIdentifier(parts[2], "T") || !isIdentifier(parts[5], "F")) return std::nullopt;
    return SlackFile{std::string(parts[2]), std::string(parts[5]), std::string(parts[4])};
}

std::optional<SlackRoute> route(std::string_view address) {
    const auto path = webClientPath(address);
    if (!path) return std::nullopt;
    const auto parts = pieces(*path);
    if (parts.size() != 4 || !parts[0].empty() || parts[1] != "client") return std::nullopt;
    if (!isIdentifier(parts[2], "T") || !isIdentifier(parts[3], "CDG")) return std::nullopt;
    SlackRoute result{std::string(parts[2]), std::string(parts[3]), {}};
    result.url = "slack://channel?team=" + result.team + "&id=" + result.channel;
    return result;
}

bool isIdentifier(std::string_view text, std::string_view prefixes) {
    if (text.size() < 2 || prefixes.find(text.front()) == std::string_view::npos) return false;
    for (char c : text.substr(1))
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::vector<NodeId> pages(const SemanticTree& tree, NodeId window) {
    std::vector<NodeId> found;
    for (NodeId node : tree.descendants(window)) {
        if (!tree.roleIs(node, {"AXWebArea"})) continue;
        bool nested = false;
        for (auto up = tree.parent(node); up && *up != window; up = tree.parent(*up)) {
            if (tree.roleIs(*up, {"AXWebArea"})) {
                nested = true;
                break;
            }
        }
        if (!nested) found.push_back(node);
    }
    return found;
}

std::optional<std::string> address(const ParseContext& context, const SemanticTree& tree, const std::vector<NodeId>& pages) {
    std::set<std::string_view> addresses;
    for (NodeId page : pages)
        if (const auto url = tree.url(page)) addresses.insert(*url);
    if (pages.size() >= 2 || addresses.size() >= 2) return std::nullopt;
    const std::optional<std::string> pageAddress =
        addresses.empty() ? std::nullopt : std::optional<std::string>(*addresses.begin());
    const auto& browser = context.app.browserURL;
    if (!browser) return pageAddress;
    if (!pageAddress || *pageAddress == *browser) return browser;
    return std::nullopt;
}

}  // namespace semantic::slack
