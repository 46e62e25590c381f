#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Url.hpp"

namespace Platform {

// The components of a URL reference, to be edited and written back out. Every component holds its
// text as it stands in an address (percent-escapes are neither decoded nor added), so a component
// that is not edited is written back byte for byte, and so is every query item that is kept.
class UrlComponents {
public:
    // No components at all: an empty relative reference, to be filled in by the setters.
    UrlComponents() = default;
    // The components of `url`. An authority without a host ("file:///tmp") gives the empty host.
    explicit UrlComponents(const Url& url);
    // The components of the text; none when Url::parse refuses it.
    static std::optional<UrlComponents> parse(std::string_view text);

    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<std::string>& user() const { return user_; }
    const std::optional<std::string>& password() const { return password_; }
    // Present whenever the address has an authority ("//"); empty for an authority without a host.
    const std::optional<std::string>& host() const { return host_; }
    // The port's digits as written; present but empty for "host:".
    const std::optional<std::string>& portText() const { return portText_; }
    // The port number; none when there is no port, its text is empty or it is too large.
    std::optional<std::int64_t> port() const;
    const std::string& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    // The query split at "&", then at the first "="; texts as written. None without a query.
    std::optional<std::vector<Url::QueryItem>> queryItems() const;
    const std::optional<std::string>& fragment() const { return fragment_; }
    // The query items with names and values percent-decoded ("+" stays "+"); none without a query,
    // and none when any name or value does not decode to valid UTF-8.
    std::optional<std::vector<Url::QueryItem>> decodedQueryItems() const;

    // Setters take the text as it is to stand in the address; none removes the component.
    void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
    void setUser(std::optional<std::string> user) { user_ = std::move(user); }
    void setPassword(std::optional<std::string> password) { password_ = std::move(password); }
    void setHost(std::optional<std::string> host) { host_ = std::move(host); }
    // Writes the number in decimal; none removes the port.
    void setPort(std::optional<std::int64_t> port);
    void setPath(std::string path) { path_ = std::move(path); }
    void setQuery(std::optional<std::string> query) { query_ = std::move(query); }
    // Joins the items with "&" (and each name and value with "="), as written; none removes the
    // query, an empty list leaves the empty query ("?").
    void setQueryItems(const std::optional<std::vector<Url::QueryItem>>& items);
    void setFragment(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }

    // Setters from plain text, which percent-encode what the component may not hold as it stands
    // (UTF-8 bytes, each as "%XX" in upper case).
    // The path: everything but the unreserved characters, the sub-delimiters ("!$&'()*+,;="), ":",
    // "@" and "/" is encoded, so "/a b#1" is written "/a%20b%231".
    void setDecodedPath(std::string_view path);
    // The query from names and values: everything but the unreserved characters, "!$'()*+,;", ":",
    // "@", "/" and "?" is encoded, so "&", "=", "#", "%", space and non-ASCII text are escaped while
    // "+" and "/" stay. An empty list leaves the empty query.
    void setDecodedQueryItems(const std::vector<Url::QueryItem>& items);

    // The address: [scheme ":"] ["//" [user [":" password] "@"] host [":" port]] path ["?" query]
    // ["#" fragment]. None unless Url::parse accepts the text and reads back exactly these
    // components (a host holding "/", a path that would be read as an authority, a scheme that is no
    // scheme, ...).
    std::optional<std::string> string() const;
    // The same, parsed.
    std::optional<Url> url() const;

    friend bool operator==(const UrlComponents&, const UrlComponents&) = default;

private:
    std::string compose() const;

    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<std::string> portText_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace Platform
