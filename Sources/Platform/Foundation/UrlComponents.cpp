#include "Platform/Foundation/UrlComponents.hpp"

#include <charconv>

namespace Platform {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isPathCharacter(unsigned char c) {
    return isUnreserved(c) || std::string_view("!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isQueryItemCharacter(unsigned char c) {
    return isUnreserved(c) || std::string_view("!$'()*+,;:@/?").find(static_cast<char>(c)) != std::string_view::npos;
}

template <class Allowed>
std::string percentEncode(std::string_view text, Allowed allowed) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (allowed(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 0x0F];
        }
    }
    return encoded;
}

}  // namespace

UrlComponents::UrlComponents(const Url& url)
    : scheme_(url.scheme()),
      user_(url.user()),
      password_(url.password()),
      portText_(url.portText()),
      path_(url.path()),
      query_(url.query()),
      fragment_(url.fragment()) {
    if (url.hasAuthority()) host_ = url.host().value_or(std::string());
}

std::optional<UrlComponents> UrlComponents::parse(std::string_view text) {
    auto url = Url::parse(text);
    if (!url) return std::nullopt;
    return UrlComponents(*url);
}

std::optional<std::int64_t> UrlComponents::port() const {
    if (!portText_ || portText_->empty()) return std::nullopt;
    std::int64_t number = 0;
    const char* first = portText_->data();
    const char* last = first + portText_->size();
    auto [stop, error] = std::from_chars(first, last, number);
    if (error != std::errc() || stop != last || number < 0) return std::nullopt;
    return number;
}

void UrlComponents::setPort(std::optional<std::int64_t> port) {
    if (port) {
        portText_ = std::to_string(*port);
    } else {
        portText_.reset();
    }
}

std::optional<std::vector<Url::QueryItem>> UrlComponents::queryItems() const {
    if (!query_) return std::nullopt;
    std::vector<Url::QueryItem> items;
    if (query_->empty()) return items;
    std::string_view rest = *query_;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) {
            items.push_back({std::string(piece), std::nullopt});
        } else {
            items.push_back({std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1))});
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

void UrlComponents::setQueryItems(const std::optional<std::vector<Url::QueryItem>>& items) {
    if (!items) {
        query_.reset();
        return;
    }
    std::string query;
    for (const Url::QueryItem& item : *items) {
        if (&item != &items->front()) query += '&';
        query += item.name;
        if (item.value) {
            query += '=';
            query += *item.value;
        }
    }
    query_ = std::move(query);
}

std::optional<std::vector<Url::QueryItem>> UrlComponents::decodedQueryItems() const {
    auto items = queryItems();
    if (!items) return std::nullopt;
    for (Url::QueryItem& item : *items) {
        auto name = Url::percentDecode(item.name);
        if (!name) return std::nullopt;
        item.name = std::move(*name);
        if (item.value) {
            auto value = Url::percentDecode(*item.value);
            if (!value) return std::nullopt;
            item.value = std::move(*value);
        }
    }
    return items;
}

void UrlComponents::setDecodedPath(std::string_view path) { path_ = percentEncode(path, isPathCharacter); }

void UrlComponents::setDecodedQueryItems(const std::vector<Url::QueryItem>& items) {
    std::vector<Url::QueryItem> encoded;
    encoded.reserve(items.size());
    for (const Url::QueryItem& item : items) {
        std::optional<std::string> value;
        if (item.value) value = percentEncode(*item.value, isQueryItemCharacter);
        encoded.push_back({percentEncode(item.name, isQueryItemCharacter), std::move(value)});
    }
    setQueryItems(encoded);
}

std::string UrlComponents::compose() const {
    std::string text;
    if (scheme_) {
        text += *scheme_;
        text += ':';
    }
    if (host_ || user_ || password_ || portText_) {
        text += "//";
        if (user_ || password_) {
            text += user_.value_or(std::string());
            if (password_) {
                text += ':';
                text += *password_;
            }
            text += '@';
        }
        text += host_.value_or(std::string());
        if (portText_) {
            text += ':';
            text += *portText_;
        }
    }
    text += path_;
    if (query_) {
        text += '?';
        text += *query_;
    }
    if (fragment_) {
        text += '#';
        text += *fragment_;
    }
    return text;
}

std::optional<Url> UrlComponents::url() const {
    auto url = Url::parse(compose());
    // Components that Url reads back differently (a "/" in a host, "?" in a path, an authority
    // without a host that reads as none) do not write out.
    if (!url || UrlComponents(*url) != *this) return std::nullopt;
    return url;
}

std::optional<std::string> UrlComponents::string() const {
    auto written = url();
    if (!written) return std::nullopt;
    return written->absoluteString();
}

}  // namespace Platform
