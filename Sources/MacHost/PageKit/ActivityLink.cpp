#include "MacHost/PageKit/ActivityLink.hpp"

#include "MacHost/PageKit/TaskAddresses.hpp"
#include "Platform/Foundation/UrlComponents.hpp"
#include "Platform/Foundation/WebScheme.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace MacHost::ActivityLink {

namespace {

namespace Ids = Platform::AppIdentifiers;
using Platform::Url;
using Platform::UrlComponents;

// A link rebuilt from a scheme, a host, a path and query items given as plain text.
std::optional<Url> rebuilt(std::string scheme, std::string host, std::string_view path,
                           const std::vector<Url::QueryItem>& query) {
    UrlComponents components;
    components.setScheme(std::move(scheme));
    components.setHost(std::move(host));
    components.setDecodedPath(path);
    if (!query.empty()) components.setDecodedQueryItems(query);
    return components.url();
}

// The one non-empty value of the query parameter `name`; none when no occurrence or several
// occurrences have a non-empty value. Occurrences without a value or with an empty one are ignored.
std::optional<std::string> single(const std::optional<std::vector<Url::QueryItem>>& items, std::string_view name) {
    if (!items) return std::nullopt;
    std::optional<std::string> found;
    for (const Url::QueryItem& item : *items) {
        if (item.name != name || !item.value || item.value->empty()) continue;
        if (found) return std::nullopt;
        found = *item.value;
    }
    return found;
}

std::optional<Url> spotify(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t colon = text.find(':', start);
        const std::size_t stop = colon == std::string_view::npos ? text.size() : colon;
        if (stop > start) pieces.push_back(text.substr(start, stop - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    static constexpr std::array<std::string_view, 6> kinds{"track", "album", "artist", "playlist", "episode", "show"};
    if (pieces.size() != 3 || pieces[0] != "spotify") return std::nullopt;
    if (std::find(kinds.begin(), kinds.end(), pieces[1]) == kinds.end()) return std::nullopt;
    if (pieces[2].size() != 22) return std::nullopt;
    const bool plain = std::all_of(pieces[2].begin(), pieces[2].end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    if (!plain) return std::nullopt;
    return Url::parse(text);
}

}  // namespace

bool isBrowser(std::string_view appID) { return std::find(browsers.begin(), browsers.end(), appID) != browsers.end(); }

std::optional<Url> destination(const Domain::Activity::Task& task) {
    if (isBrowser(task.appID)) return web(browserAddress(task));

    if (task.source == Domain::Activity::IdentitySource::document && task.identity.starts_with('/')) {
        if (task.appID == Ids::vscode) return rebuilt("vscode", "file", task.identity, {});
        if (task.appID == Ids::vscodeInsiders) return rebuilt("vscode-insiders", "file", task.identity, {});
        if (task.appID == Ids::obsidian) return rebuilt("obsidian", "open", "", {{"path", task.identity}});
    }

    if (const std::optional<std::string> link = reportedLink(task)) return native(*link, task.appID);
    return std::nullopt;
}

std::optional<Url> web(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::optional<Url> url = Url::parse(*text);
    if (!url || !Platform::isWebUrl(*url)) return std::nullopt;
    if (!url->host() || url->host()->empty()) return std::nullopt;
    if (url->user() || url->password()) return std::nullopt;
    return url;
}

std::optional<Url> native(std::string_view text, std::string_view appID) {
    const std::optional<UrlComponents> address = UrlComponents::parse(text);
    if (!address || address->user() || address->password()) return std::nullopt;
    const std::string scheme = address->scheme().value_or(std::string());
    const std::optional<std::string>& host = address->host();
    const auto query = address->decodedQueryItems();

    if (appID == Ids::obsidian) {
        if (scheme != "obsidian" || host != "open") return std::nullopt;
        if (const auto path = single(query, "path"); path && path->starts_with('/'))
            return rebuilt("obsidian", "open", "", {{"path", *path}});
        const auto vault = single(query, "vault");
        const auto file = single(query, "file");
        if (vault && file) return rebuilt("obsidian", "open", "", {{"vault", *vault}, {"file", *file}});
        return std::nullopt;
    }
    if (appID == Ids::slack) {
        if (scheme != "slack" || (host != "channel" && host != "user" && host != "file")) return std::nullopt;
        const auto team = single(query, "team");
        const auto id = single(query, "id");
        if (!team || !id) return std::nullopt;
        return rebuilt("slack", *host, "", {{"team", *team}, {"id", *id}});
    }
    if (appID == Ids::things) {
        if (scheme != "things" || (host && !host->empty()) || address->path() != "/show") return std::nullopt;
        const auto id = single(query, "id");
        if (!id) return std::nullopt;
        return rebuilt("things", "", "/show", {{"id", *id}});
    }
    if (appID == Ids::bear) {
        if (scheme != "bear" || host != "x-callback-url" || address->path() != "/open-note") return std::nullopt;
        const auto id = single(query, "id");
        if (!id) return std::nullopt;
        return rebuilt("bear", "x-callback-url", "/open-note", {{"id", *id}});
    }
    if (appID == Ids::spotify) return spotify(text);
    return std::nullopt;
}

}  // namespace MacHost::ActivityLink
