#include "semantic/Parsers/Web/AmazonParser.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "semantic/Parsers/Web/BrowserPage.hpp"
#include "semantic/Parsers/Web/BrowserPageSelection.hpp"
#include "semantic/Parsers/Web/WebsiteHosts.hpp"

namespace semantic {

namespace {

namespace H = WebsiteHosts;

// The store's product identifier: exactly 10 ASCII letters or digits.
bool isProductCode(std::string_view segment) {
    if (segment.size() != 10) return false;
    for (char c : segment) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric) return false;
    }
    return true;
}

// The product code of a path "/…/dp/<code>…" or "/…/gp/product/<code>…"; the first such place wins.
std::optional<std::string_view> productCode(const std::vector<std::string_view>& segments) {
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const bool marks = segments[i] == "dp" || (i > 0 && segments[i - 1] == "gp" && segments[i] == "product");
        if (marks && isProductCode(segments[i + 1])) return segments[i + 1];
    }
    return std::nullopt;
}

}  // namespace

AmazonParser::AmazonParser() {
    manifest_.id = "app.amazon.page";
    manifest_.parserVersion = "2";
    manifest_.schemaVersion = 1;
    manifest_.scope = ParserScope::app;
    manifest_.platforms = {Platform::macos, Platform::windows, Platform::linux};
    manifest_.urlPatterns = {"^https://(?:www\\.)?" + ::Platform::Regex::escape(H::amazonJapan) + "(?:/|$)"};
    manifest_.requiredAttributes = {AccessibilityAttribute::title,         AccessibilityAttribute::description,
                                    AccessibilityAttribute::value,         AccessibilityAttribute::children,
                                    AccessibilityAttribute::domIdentifier, AccessibilityAttribute::domClasses};
    manifest_.appVersion = AppVersionRequirement::any();
    manifest_.supportedKinds = {SemanticKind::page};
    manifest_.priority = 130;
}

ParseOutcome AmazonParser::parse(const ParseContext& context, const SemanticTree& tree) const {
    if (!isChromeApp(context.app)) return ParseOutcome::notHandled();
    const auto address = browserAddress(optionalView(context.app.browserURL));
    if (!address || (address->host != H::amazonJapan && address->host != H::amazonJapanWww))
        return ParseOutcome::notHandled();

    ::Platform::UrlComponents components = address->components;
    components.setHost(std::string(H::amazonJapanWww));
    const auto code = productCode(pathSegments(components.path()));
    if (code) {
        components.setPath("/dp/" + ::Platform::Text::uppercased(*code));
        components.setQuery(std::nullopt);
        components.setFragment(std::nullopt);
    } else if (components.path() == "/" || components.path() == "/ref=nav_logo") {
        components.setPath("/");
        components.setQuery(std::nullopt);
        components.setFragment(std::nullopt);
    } else if (components.path() == "/gp/cart/view.html") {
        components.setQuery(std::nullopt);
        components.setFragment(std::nullopt);
    }
    const auto canonical = components.string();
    if (!canonical) return ParseOutcome::notHandled();

    ParseOutcome outcome = browserPage(context, tree, *canonical, "amazon");
    if (!code || outcome.outcomeCase() != ParseOutcome::Case::handled || outcome.items().empty()) return outcome;

    const auto page = browserPageSelection(tree, address->string).page;
    if (!page) return outcome;
    for (NodeId id : tree.descendants(*page)) {
        if (tree.domIdentifier(id) != "productTitle") continue;
        auto title = tree.textLines(id, static_cast<std::int64_t>(pageTitleLimit), {}, true);
        if (!title) return outcome;
        std::vector<SemanticItem> items = outcome.takeItems();
        items.front().title = *title;
        items.front().body = std::move(title);
        items.front().sourceNodes = {id};
        return ParseOutcome::handled(std::move(items));
    }
    return outcome;
}

}  // namespace semantic
