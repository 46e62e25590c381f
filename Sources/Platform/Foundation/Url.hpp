#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A URL reference (RFC 3986) that keeps every component's text exactly as it was written: no case
// is changed, no percent-escape is decoded or added, no dot segment is removed, and the absolute
// string is the parsed text itself.
//
// Besides ASCII, the text may hold any well-formed UTF-8 wherever RFC 3986 allows unreserved
// characters in the user information, a registered host name, the path, the query and the
// fragment (as internationalised resource identifiers do); malformed UTF-8, white space (ASCII or
// not: U+00A0, U+2028, U+3000, ...), control characters (C0 and C1) and every other RFC 3986
// violation make the text unparsable, wherever they stand.
class Url {
public:
    // One piece of the query, split at "&", then at its first "=". Both texts as written.
    struct QueryItem {
        std::string name;
        std::optional<std::string> value;  // none when the piece has no "="
        friend bool operator==(const QueryItem&, const QueryItem&) = default;
    };

    // None for text that is not a valid URL reference, and for the empty text.
    static std::optional<Url> parse(std::string_view text);

    // The text the URL was parsed from.
    const std::string& absoluteString() const { return text_; }

    // The scheme as written (not lower-cased); none for a relative reference.
    std::optional<std::string> scheme() const { return scheme_; }
    // Whether the reference has an authority ("//" after the scheme), even an empty one.
    bool hasAuthority() const { return hasAuthority_; }
    // The user information before its first ":"; none without an "@" in the authority.
    std::optional<std::string> user() const { return user_; }
    // The user information after its first ":"; none when there is no ":" in it.
    std::optional<std::string> password() const { return password_; }
    // The host as written; an IP literal keeps its brackets ("[::1]"). None when there is no
    // authority or its host is empty ("file:///tmp").
    std::optional<std::string> host() const { return host_; }
    bool hostIsIpLiteral() const { return hostIsIpLiteral_; }
    // The port's digits as written; present but empty for "host:".
    std::optional<std::string> portText() const { return portText_; }
    // The port number; none when there is no port or its text is empty.
    std::optional<std::int64_t> port() const { return port_; }
    // The path as written; may be empty.
    const std::string& path() const { return path_; }
    // The text after "?" up to "#"; present but empty for a bare "?".
    std::optional<std::string> query() const { return query_; }
    // The query split into items; none when there is no query, empty for an empty query. Empty
    // pieces ("a&&b") are kept as items with an empty name and no value.
    std::optional<std::vector<QueryItem>> queryItems() const;
    // The text after "#"; present but empty for a bare "#".
    std::optional<std::string> fragment() const { return fragment_; }

    // `reference` resolved against this URL as RFC 3986 section 5.2 does (dot segments removed): an
    // absolute URL, or none when this URL has no scheme or `reference` is not a valid URL reference.
    // Non-ASCII characters are percent-encoded as UTF-8 first.
    std::optional<Url> resolve(std::string_view reference) const;

    // Decodes percent-escapes; none when an escape is malformed or the result is not valid UTF-8.
    // A "+" stays a "+".
    static std::optional<std::string> percentDecode(std::string_view text);

    // The text a path segment shows: each run of percent-escapes that spells UTF-8 characters is
    // decoded ("%E6%97%A5" gives "日"); escapes of bytes that form no valid UTF-8 sequence, malformed
    // escapes, escaped ASCII controls and everything else stay as written. Browsers report non-ASCII
    // paths encoded.
    static std::string decodedSegment(std::string_view text);

    // Whether `host` is `domain` or lies below it: ends with a dot followed by `domain`. Compares
    // bytes exactly; callers lower-case both.
    static bool hostBelongsTo(std::string_view host, std::string_view domain);

    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

private:
    Url() = default;

    std::string text_;
    std::optional<std::string> scheme_;
    bool hasAuthority_ = false;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    bool hostIsIpLiteral_ = false;
    std::optional<std::string> portText_;
    std::optional<std::int64_t> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace Platform
