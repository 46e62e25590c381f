#include "Platform/Foundation/Url.hpp"

#include "Platform/Foundation/Hex.hpp"
#include "Platform/Foundation/Text.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace Platform {

namespace {

// Stands in for each byte of a non-ASCII character while the text is checked. It is allowed where
// RFC 3986 allows unreserved characters, and nowhere in a scheme, a port or an IPv6 address.
constexpr char nonAsciiStandIn = '~';

// The non-ASCII characters that no part of a URL may hold, as the ASCII controls and spaces that
// the parser itself refuses: the C1 controls and white space (U+00A0, U+2028, U+3000, ...).
bool isForbiddenNonAscii(char32_t scalar) {
    return (scalar >= 0x80 && scalar <= 0x9F) || Text::isWhiteSpace(scalar);
}

struct ParsedUri {
    UriUriA uri{};
    bool parsed = false;
    ~ParsedUri() {
        if (parsed) uriFreeUriMembersA(&uri);
    }
};

}  // namespace

namespace {

// `text` with every byte outside ASCII written as a percent-escape.
std::string escapeNonAscii(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0x0F];
        }
    }
    return escaped;
}

bool parseAscii(ParsedUri& holder, const std::string& text) {
    const char* errorAt = nullptr;
    holder.parsed = uriParseSingleUriExA(&holder.uri, text.data(), text.data() + text.size(), &errorAt) == URI_SUCCESS;
    return holder.parsed;
}

}  // namespace

std::optional<Url> Url::resolve(std::string_view reference) const {
    if (!scheme_ || !parse(reference)) return std::nullopt;
    const std::string baseText = escapeNonAscii(text_);
    const std::string referenceText = escapeNonAscii(reference);
    ParsedUri base;
    ParsedUri relative;
    if (!parseAscii(base, baseText) || !parseAscii(relative, referenceText)) return std::nullopt;
    ParsedUri resolved;  // points into the two above: released first
    if (uriAddBaseUriExA(&resolved.uri, &relative.uri, &base.uri, URI_RESOLVE_STRICTLY) != URI_SUCCESS) {
        return std::nullopt;
    }
    resolved.parsed = true;
    int length = 0;
    if (uriToStringCharsRequiredA(&resolved.uri, &length) != URI_SUCCESS) return std::nullopt;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (uriToStringA(text.data(), &resolved.uri, length + 1, nullptr) != URI_SUCCESS) return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return parse(text);
}

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty() || !Text::isValidUtf8(text)) {
        return std::nullopt;
    }
    std::string ascii(text);
    for (std::size_t offset = 0; offset < text.size();) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        const std::size_t start = offset;
        if (isForbiddenNonAscii(Text::nextScalar(text, offset))) return std::nullopt;
        std::fill(ascii.begin() + static_cast<std::ptrdiff_t>(start), ascii.begin() + static_cast<std::ptrdiff_t>(offset),
                  nonAsciiStandIn);
    }

    ParsedUri holder;
    const char* base = ascii.data();
    const char* end = base + ascii.size();
    const char* errorAt = nullptr;
    if (uriParseSingleUriExA(&holder.uri, base, end, &errorAt) != URI_SUCCESS) return std::nullopt;
    holder.parsed = true;
    const UriUriA& uri = holder.uri;

    // Ranges point into `ascii`, byte for byte the same positions as in `text`. An empty host is
    // reported with a pointer elsewhere, so every range is checked before it is used.
    auto inText = [&](const UriTextRangeA& range) {
        return range.first != nullptr && range.first >= base && range.afterLast <= end &&
               range.first <= range.afterLast;
    };
    auto offset = [&](const char* p) { return static_cast<std::size_t>(p - base); };
    auto slice = [&](std::size_t from, std::size_t to) { return std::string(text.substr(from, to - from)); };
    auto sliceRange = [&](const UriTextRangeA& range) {
        return slice(offset(range.first), offset(range.afterLast));
    };

    Url url;
    url.text_ = std::string(text);
    std::size_t pathStart = 0;
    if (inText(uri.scheme)) {
        url.scheme_ = sliceRange(uri.scheme);
        pathStart = offset(uri.scheme.afterLast) + 1;  // after ":"
    }

    if (uri.hostText.first != nullptr) {
        url.hasAuthority_ = true;
        // The authority follows "//" and runs to the first "/", "?" or "#" (RFC 3986, 3.2).
        const std::size_t authorityStart = pathStart + 2;
        std::size_t authorityEnd = ascii.find_first_of("/?#", authorityStart);
        if (authorityEnd == std::string::npos) authorityEnd = ascii.size();
        pathStart = authorityEnd;

        if (inText(uri.userInfo)) {
            std::string userInfo = sliceRange(uri.userInfo);
            auto colon = userInfo.find(':');
            if (colon == std::string::npos) {
                url.user_ = userInfo;
            } else {
                url.user_ = userInfo.substr(0, colon);
                url.password_ = userInfo.substr(colon + 1);
            }
        }

        const bool ipLiteral = uri.hostData.ip6 != nullptr || uri.hostData.ipFuture.first != nullptr;
        if (inText(uri.hostText) && uri.hostText.first != uri.hostText.afterLast) {
            if (ipLiteral) {
                // Keep the brackets that enclose the literal in the text.
                std::string literal = slice(offset(uri.hostText.first) - 1, offset(uri.hostText.afterLast) + 1);
                if (!Text::isAscii(literal)) return std::nullopt;
                url.host_ = std::move(literal);
                url.hostIsIpLiteral_ = true;
            } else {
                url.host_ = sliceRange(uri.hostText);
            }
        }

        if (inText(uri.portText)) {
            url.portText_ = sliceRange(uri.portText);
            if (!url.portText_->empty()) {
                std::int64_t number = 0;
                const char* first = url.portText_->data();
                const char* last = first + url.portText_->size();
                auto [stop, error] = std::from_chars(first, last, number);
                // A port too large for any number is not a port.
                if (error != std::errc() || stop != last) return std::nullopt;
                url.port_ = number;
            }
        }
    }

    std::size_t pathEnd = ascii.size();
    if (inText(uri.query)) {
        url.query_ = sliceRange(uri.query);
        pathEnd = offset(uri.query.first) - 1;  // the "?"
    }
    if (inText(uri.fragment)) {
        url.fragment_ = sliceRange(uri.fragment);
        if (!url.query_) pathEnd = offset(uri.fragment.first) - 1;  // the "#"
    }
    url.path_ = slice(pathStart, std::max(pathStart, pathEnd));
    return url;
}

std::optional<std::vector<Url::QueryItem>> Url::queryItems() const {
    if (!query_) return std::nullopt;
    std::vector<QueryItem> items;
    if (query_->empty()) return items;
    std::string_view rest = *query_;
    for (;;) {
        auto amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        auto equals = piece.find('=');
        if (equals == std::string_view::npos) {
            items.push_back({std::string(piece), std::nullopt});
        } else {
            items.push_back({std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

std::optional<std::string> Url::percentDecode(std::string_view text) {
    auto isHex = [](char c) { return Hex::digitValue(c).has_value(); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 2 >= text.size()) return std::nullopt;
        if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        i += 2;
    }
    std::string decoded(text);
    decoded.push_back('\0');
    const char* stop = uriUnescapeInPlaceExA(decoded.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    decoded.resize(static_cast<std::size_t>(stop - decoded.data()));
    if (!Text::isValidUtf8(decoded)) return std::nullopt;
    return decoded;
}

std::string Url::decodedSegment(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            result.push_back(text[i++]);
            continue;
        }
        // A run of well-formed escapes, with the bytes they spell.
        std::string bytes;
        std::size_t end = i;
        while (end + 2 < text.size() && text[end] == '%') {
            const std::optional<std::uint8_t> high = Hex::digitValue(text[end + 1]);
            const std::optional<std::uint8_t> low = Hex::digitValue(text[end + 2]);
            if (!high || !low) break;
            bytes.push_back(static_cast<char>(*high * 16 + *low));
            end += 3;
        }
        if (bytes.empty()) {
            result.push_back(text[i++]);
            continue;
        }
        // Each valid UTF-8 sequence of the run is decoded; each other byte keeps its escape.
        std::size_t k = 0;
        while (k < bytes.size()) {
            const auto lead = static_cast<unsigned char>(bytes[k]);
            // ASCII controls stay escaped as well.
            const bool control = lead < 0x20 || lead == 0x7F;
            const std::size_t length = control      ? 0
                                       : lead < 0x80  ? 1
                                       : lead >= 0xF0 ? 4
                                       : lead >= 0xE0 ? 3
                                       : lead >= 0xC0 ? 2
                                                      : 0;
            if (length > 0 && k + length <= bytes.size() && Text::isValidUtf8(std::string_view(bytes).substr(k, length))) {
                result.append(bytes, k, length);
                k += length;
            } else {
                result.append(text.substr(i + 3 * k, 3));
                ++k;
            }
        }
        i = end;
    }
    return result;
}

bool Url::hostBelongsTo(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace Platform
