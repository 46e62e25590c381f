#include "semantic/Parsers/Web/BrowserPage.hpp"

#include <cstdint>

#include <unicode/uchar.h>

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/WebScheme.hpp"
#include "semantic/Parsers/Web/BrowserPageSelection.hpp"
#include "semantic/Parsers/Web/Website.hpp"
#include "semantic/Support/ParserText.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;

// Whether the text holds a letter or a number of any script (general categories L and N).
bool holdsLetterOrNumber(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t scalar = Text::nextScalar(text, offset);
        if ((U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) return true;
    }
    return false;
}

}  // namespace

std::optional<BrowserAddress> browserAddress(std::optional<std::string_view> address) {
    if (!address || address->size() > browserAddressLimit) return std::nullopt;
    auto components = ::Platform::UrlComponents::parse(*address);
    if (!components || !components->scheme()) return std::nullopt;

    if (!::Platform::isWebScheme(*components->scheme())) return std::nullopt;
    const std::string scheme = Text::asciiLowercased(*components->scheme());
    if (!components->host()) return std::nullopt;
    std::string host = Text::lowercased(*components->host());
    if (!holdsLetterOrNumber(host)) return std::nullopt;
    if (components->user() || components->password()) return std::nullopt;

    components->setScheme(scheme);
    components->setHost(host);
    const auto port = components->port();
    if ((scheme == "https" && port == 443) || (scheme == "http" && port == 80)) components->setPort(std::nullopt);
    if (components->path().empty()) components->setPath("/");

    auto written = components->string();
    if (!written) return std::nullopt;
    return BrowserAddress{std::move(*components), std::move(*written), std::move(host)};
}

ParseOutcome browserPage(const ParseContext& context, const SemanticTree& tree, std::string_view address,
                         std::string_view keyNamespace) {
    const std::string_view selectionAddress = context.app.browserURL ? *context.app.browserURL : address;
    const BrowserPageSelection selection = browserPageSelection(tree, selectionAddress);
    if (selection.ambiguous) return ParseOutcome::notHandled();

    SemanticItem item;
    item.localID = "page";
    item.kind = SemanticKind::page;
    item.identityQuality = IdentityQuality::stable;
    item.metadata["app"] = context.app.displayName;

    std::string title;
    bool fallbackTitle = false;
    if (!selection.page) {
        std::optional<NodeId> window;
        std::size_t windows = 0;
        for (NodeId root : tree.roots()) {
            if (!tree.roleIs(root, {"AXWindow", "Window"})) continue;
            if (++windows == 1) window = root;
        }
        if (windows != 1) return ParseOutcome::notHandled();
        title = std::string(address);
        fallbackTitle = true;
        item.metadata["surface"] = "browser_address";
        item.sourceNodes = {*window};
    } else {
        const NodeId page = *selection.page;
        const auto content = tree.content(page);
        if (!content || *content == "HTML content" || *content == context.app.displayName) {
            title = std::string(address);
            fallbackTitle = true;
        } else {
            title = *content;
        }
        item.metadata["surface"] = "browser_page";
        item.body = browserBody(tree, page);
        item.sourceNodes = {page};
    }

    if (auto siteName = Website::source(address)) item.metadata["site_name"] = std::move(*siteName);
    if (fallbackTitle) item.metadata["title_source"] = "fallback";
    if (address.size() <= pageTitleLimit) item.metadata["url"] = std::string(address);

    item.itemKey = std::string(keyNamespace) + ":page:" + fingerprint({address});
    item.title = bounded(title, static_cast<std::int64_t>(pageTitleLimit));
    std::vector<SemanticItem> items;
    items.push_back(std::move(item));
    return ParseOutcome::handled(std::move(items));
}

std::vector<std::string_view> pathSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view piece = path.substr(0, slash);
        if (!piece.empty()) segments.push_back(piece);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

bool isWebAddress(std::string_view address) {
    const auto separator = address.find("://");
    return separator != std::string_view::npos && ::Platform::isWebScheme(address.substr(0, separator));
}

std::string githubPageKey(std::string_view address) {
    return "github:" + ::Platform::digestHex(::Platform::Sha256::digest(address));
}

}  // namespace semantic
