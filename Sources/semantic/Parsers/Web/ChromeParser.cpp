#include "semantic/Parsers/Web/ChromeParser.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Parsers/Web/Website.hpp"
#include "semantic/Parsers/Web/WebsiteHosts.hpp"
#include "semantic/Support/DesktopPlatform.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

namespace H = WebsiteHosts;

constexpr std::string_view promptKey = "chrome:permission-prompt";
constexpr std::string_view promptView = "permission_prompt";

bool isNewTab(std::string_view address) {
    return std::find(H::chromeNewTab.begin(), H::chromeNewTab.end(), address) != H::chromeNewTab.end();
}

// The nodes among `nodes` that carry the class name exactly.
std::vector<NodeId> withClass(const SemanticTree& tree, const std::vector<NodeId>& nodes, std::string_view name) {
    std::vector<NodeId> found;
    for (NodeId id : nodes) {
        if (tree.hasClass(id, name)) found.push_back(id);
    }
    return found;
}

std::vector<NodeId> withRole(const SemanticTree& tree, const std::vector<NodeId>& nodes, std::string_view role) {
    std::vector<NodeId> found;
    for (NodeId id : nodes) {
        if (tree.roleIs(id, {role})) found.push_back(id);
    }
    return found;
}

bool onHost(std::string_view host, std::string_view site) { return ::Platform::Url::hostBelongsTo(host, site); }

bool requiresPlayback(const std::optional<std::string>& address) {
    const auto canonical = browserAddress(optionalView(address));
    if (!canonical) return false;
    const std::string& host = canonical->host;
    const std::string& path = canonical->components.path();
    if (onHost(host, H::bilibili)) return path.starts_with("/video/") || path.starts_with("/bangumi/play/");
    if (onHost(host, H::youtube)) return path == "/watch" || path.starts_with("/shorts/");
    if (onHost(host, H::olevod)) return path.starts_with("/player/vod/");
    if (onHost(host, H::yfsp)) return path.starts_with("/play/");
    return false;
}

bool isUntitledWindow(std::string_view title) {
    const std::string blank(H::blankPage);
    if (title == "Untitled" || title == "Untitled - Google Chrome" || title == blank ||
        title == blank + " - Google Chrome")
        return true;
    return title.starts_with("Untitled - Google Chrome - ") || title.starts_with(blank + " - Google Chrome - ");
}

}  // namespace

ChromeParser::ChromeParser() {
    manifest_.id = "app.chrome.page";
    manifest_.parserVersion = "6";
    manifest_.schemaVersion = 1;
    manifest_.scope = ParserScope::family;
    manifest_.platforms = {Platform::macos, Platform::windows, Platform::linux};
    // Firefox's pages are read the same way: its page content has the same landmarks and texts.
    manifest_.appIDs = {std::string(chromeAppID), std::string(firefoxAppID)};
    manifest_.executables = {"Google Chrome", "chrome", "chrome.exe"};
    manifest_.requiredAttributes = {AccessibilityAttribute::title,    AccessibilityAttribute::description,
                                    AccessibilityAttribute::value,    AccessibilityAttribute::children,
                                    AccessibilityAttribute::subrole,  AccessibilityAttribute::domClasses};
    manifest_.appVersion = AppVersionRequirement::any();
    manifest_.supportedKinds = {SemanticKind::page};
    manifest_.priority = 0;
}

ParseOutcome ChromeParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    const AppIdentity& app = context.app;
    if (isChromeApp(app) && app.browserURL && isNewTab(*app.browserURL)) return ParseOutcome::empty();
    if (auto prompt = notificationPrompt(context, tree)) {
        std::vector<SemanticItem> items;
        items.push_back(std::move(*prompt));
        return ParseOutcome::handled(std::move(items));
    }
    const auto address = browserAddress(optionalView(app.browserURL));
    if (!address) return ParseOutcome::notHandled();
    return browserPage(context, tree, address->string, "chrome");
}

std::optional<SemanticItem> ChromeParser::notificationPrompt(const ParseContext& context,
                                                             const SemanticTree& tree) const {
    const AppIdentity& app = context.app;
    if (!isMacDesktop(app.platform) || !isChromeApp(app) || app.browserURL) return std::nullopt;

    const auto roots = tree.roots();
    if (roots.size() != 1 || !tree.roleIs(roots.front(), {"AXWindow"})) return std::nullopt;
    const NodeId window = roots.front();
    for (NodeId id : tree.allNodes()) {
        if (tree.roleIs(id, {"AXWebArea"})) return std::nullopt;
    }

    std::vector<NodeId> dialogs;
    for (NodeId child : tree.children(window)) {
        if (tree.roleIs(child, {"AXGroup"}) && tree.subrole(child) == "AXApplicationAlertDialog" &&
            tree.hasClass(child, "RootView"))
            dialogs.push_back(child);
    }
    if (dialogs.size() != 1) return std::nullopt;
    const NodeId dialog = dialogs.front();
    const auto windowContent = tree.content(window);
    if (tree.content(dialog) != windowContent) return std::nullopt;

    const auto bubbles = withClass(tree, tree.descendants(dialog), "BubbleFrameView");
    if (bubbles.size() != 1) return std::nullopt;
    const auto bubbleNodes = tree.descendants(bubbles.front());
    const auto clients = withClass(tree, bubbleNodes, "DialogClientView");
    if (clients.size() != 1) return std::nullopt;
    const auto clientNodes = tree.descendants(clients.front());
    const auto prompts = withClass(tree, clientNodes, "PermissionPromptBubbleBaseView");
    if (prompts.size() != 1) return std::nullopt;
    const NodeId prompt = prompts.front();

    const auto texts = withRole(tree, tree.descendants(prompt), "AXStaticText");
    const auto headings = withRole(tree, bubbleNodes, "AXHeading");
    std::vector<std::string> labels;
    for (NodeId button : withRole(tree, clientNodes, "AXButton")) {
        std::optional<std::string_view> first = tree.value(button);
        if (!first) first = tree.text(button);
        if (!first) first = tree.title(button);
        if (!first) first = tree.description(button);
        if (auto label = clean(first)) labels.push_back(std::move(*label));
    }

    if (texts.size() != 1 || tree.content(texts.front()) != "Show notifications") return std::nullopt;
    if (headings.size() != 1) return std::nullopt;
    const auto heading = tree.content(headings.front());
    if (!heading || !heading->ends_with(" wants to")) return std::nullopt;
    if (windowContent != *heading + ": Show notifications") return std::nullopt;
    std::sort(labels.begin(), labels.end());
    if (labels != std::vector<std::string>{"Allow", "Block"}) return std::nullopt;

    SemanticItem item;
    item.localID = "permission";
    item.kind = SemanticKind::page;
    item.itemKey = std::string(promptKey);
    item.identityQuality = IdentityQuality::ephemeral;
    item.title = windowContent;
    item.metadata = {{"view", std::string(promptView)}, {"surface", "browser_permission_prompt"}};
    item.sourceNodes = {dialog, prompt};
    return item;
}

std::optional<ActivityPolicy> ChromeParser::activity(const ActivityInput& input) const {
    const AppIdentity& app = input.app;
    if (!isChromeApp(app)) return std::nullopt;
    const auto omit = ActivityPolicy(ActivityPolicy::Attribution::omit(), std::nullopt, false);

    if (isMacDesktop(app.platform) && !input.documentPath && !input.url && !app.browserURL &&
        input.items.size() == 1 && input.items.front().itemKey == promptKey) {
        const auto view = input.items.front().metadata.find("view");
        if (view != input.items.front().metadata.end() && view->second == promptView) return omit;
    }

    const bool bare = !input.selected && input.items.empty() && !input.documentPath;
    std::vector<std::string_view> addresses;
    if (input.url) addresses.push_back(*input.url);
    if (app.browserURL) addresses.push_back(*app.browserURL);
    if (bare && !addresses.empty() && std::all_of(addresses.begin(), addresses.end(), isNewTab)) return omit;

    if (bare && !input.url && !app.browserURL && isUntitledWindow(::Platform::Text::trim(input.window))) return omit;

    std::optional<std::string> sourceName;
    if (input.url) {
        sourceName = Website::source(*input.url);
        if (!sourceName) sourceName = app.displayName;
    } else {
        sourceName = Website::windowSource(input.window);
    }
    const bool playback = requiresPlayback(input.url ? input.url : app.browserURL);
    return ActivityPolicy(ActivityPolicy::Attribution::automatic(), std::move(sourceName), playback);
}

}  // namespace semantic
