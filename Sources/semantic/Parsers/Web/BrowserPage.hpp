#pragma once

// The spine of every website parser: the canonical form of a browser address, the generic page item
// and the one key of GitHub pages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/UrlComponents.hpp"
#include "semantic/Records/ParseContext.hpp"
#include "semantic/Records/ParseOutcome.hpp"
#include "semantic/Support/ParserText.hpp"
#include "semantic/Tree/SemanticTree.hpp"

namespace semantic {

// A browser address in canonical form.
struct BrowserAddress {
    // Scheme and host lower-case, the web scheme's default port removed, an empty path made "/".
    ::Platform::UrlComponents components;
    // The components written out: the text parsers pass on, compare and hash.
    std::string string;
    // The host, lower-case.
    std::string host;
};

// The application id of Google Chrome, the one browser whose pages the website parsers read.
inline constexpr std::string_view chromeAppID = "com.google.Chrome";

// The application id of Firefox, whose pages the page parser also reads.
inline constexpr std::string_view firefoxAppID = "org.mozilla.firefox";

// Whether the frame comes from Chrome: the application id equals chromeAppID exactly.
inline bool isChromeApp(const AppIdentity& app) { return app.appID && *app.appID == chromeAppID; }

// A view of an optional text, for the functions below that take one.
inline std::optional<std::string_view> optionalView(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// The pieces of an address path between its "/", empty pieces dropped.
std::vector<std::string_view> pathSegments(std::string_view path);

// Whether the text is a decimal integer that fits 64 signed bits (decimalInteger gives a value).
inline bool isInteger(std::string_view text) { return decimalInteger(text).has_value(); }

// Whether the address starts with a web scheme (Platform::isWebScheme) followed by "://".
bool isWebAddress(std::string_view address);

// The longest address that is read, in UTF-8 bytes.
inline constexpr std::size_t browserAddressLimit = 8192;
// Page titles and the "url" metadata are kept up to this many UTF-8 bytes.
inline constexpr std::size_t pageTitleLimit = 2048;

// The canonical form of an address a browser shows; none for an absent address, one over 8192
// bytes, one that does not parse, a scheme other than http and https, a host without any letter or
// number, user information, or components that cannot be written back out. Query and fragment are
// kept as written.
std::optional<BrowserAddress> browserAddress(std::optional<std::string_view> address);

// The generic page item of the frame: kind page, local id "page", key namespace + ":page:" +
// fingerprint([address]). `address` is the canonical address text. notHandled when the page
// selection is ambiguous, or when no page is selected and the frame has not exactly one window.
// Never throws for what the frame holds.
ParseOutcome browserPage(const ParseContext& context, const SemanticTree& tree, std::string_view address,
                         std::string_view keyNamespace);

// "github:" followed by the SHA-256 of the address's bytes in lowercase hexadecimal.
std::string githubPageKey(std::string_view address);

}  // namespace semantic
