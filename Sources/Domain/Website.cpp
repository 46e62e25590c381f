#include "Domain/Website.hpp"

#include "Domain/SiteDomains.hpp"
#include "Domain/SiteRule.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace Domain {

namespace Sites = SiteDomains::Websites;

namespace {

constexpr std::array<std::string_view, 10> siteNames{
    "YouTube", "Bilibili", "X", "Reddit", "知乎", "掘金", "Hacker News", "GitHub", "Stack Overflow", "Wikipedia",
};

template <typename List>
bool contains(const List& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The patterns of the page rules, compiled once.
struct Patterns {
    Platform::Regex youtubeShort = Platform::Regex::compile("^shorts/[^/]+$");
    Platform::Regex youtubeListing = Platform::Regex::compile(
        "^feed/[^/]+$|^@[^/]+(?:/(?:videos|shorts|streams|playlists|community))?$|"
        "^(?:channel|c|user)/[^/]+(?:/(?:videos|shorts|streams|playlists))?$");
    Platform::Regex bilibiliVideo = Platform::Regex::compile("^video/[^/]+$|^bangumi/play/[^/]+$");
    Platform::Regex bilibiliListing = Platform::Regex::compile("^v(?:/.*)?$");
    Platform::Regex bilibiliSpace = Platform::Regex::compile("^[0-9]+(?:/(?:video|dynamic|favlist))?$");
    Platform::Regex xPost = Platform::Regex::compile("^[^/]+/status/[0-9]+(?:/(?:photo|video)/[0-9]+)?$");
    Platform::Regex xWebPost = Platform::Regex::compile("^i/web/status/[0-9]+$");
    Platform::Regex xList = Platform::Regex::compile("^i/lists/[0-9]+$");
    Platform::Regex xAccount = Platform::Regex::compile("^[a-z0-9_]{1,15}$");
    Platform::Regex redditPost = Platform::Regex::compile("^(?:r/[^/]+/)?comments/[^/]+(?:/.*)?$");
    Platform::Regex redditListing = Platform::Regex::compile("^r/[^/]+(?:/(?:hot|new|top|rising|search))?$");
    Platform::Regex zhihuQuestion = Platform::Regex::compile("^question/[0-9]+(?:/answer/[0-9]+)?$");
    Platform::Regex zhihuArticle = Platform::Regex::compile("^p/[0-9]+$");
    Platform::Regex juejinArticle = Platform::Regex::compile("^post/[0-9]+$");
    Platform::Regex juejinListing = Platform::Regex::compile("^(?:tag|category)/[^/]+$");
    Platform::Regex githubIssue = Platform::Regex::compile("^[^/]+/[^/]+/(?:issues|pull)/[0-9]+$");
    Platform::Regex githubListing = Platform::Regex::compile("^[^/]+/[^/]+/(?:issues|pulls|discussions)$");
    Platform::Regex stackOverflowQuestion = Platform::Regex::compile("^questions/[0-9]+(?:/[^/]+)?$");
    Platform::Regex stackOverflowListing = Platform::Regex::compile("^questions/tagged/[^/]+$");
    // One label of 2 to 12 letters or hyphens, optionally the mobile label, then the domain.
    Platform::Regex wikipediaEdition = Platform::Regex::compile(
        "^[a-z-]{2,12}(?:\\.m)?\\." + Platform::Regex::escape(Sites::wikipediaDomains[0]) + "$");
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

}  // namespace

// ---- Website::View ----

std::string_view Website::View::rawValue() const { return Platform::Json::enumText(value_); }

std::optional<Website::View> Website::View::fromRawValue(std::string_view rawValue) {
    return Platform::Json::enumFromText<Value>(rawValue);
}

const std::array<Website::View, 7>& Website::View::allCases() {
    static constexpr std::array<View, 7> cases{listing, video, post, article, question, issue, repository};
    return cases;
}

nlohmann::json Website::View::toJson() const { return Platform::Json::encode(value_); }

Website::View Website::View::fromJson(const nlohmann::json& json) { return Platform::Json::decode<Value>(json); }

// ---- Website ----

std::string_view Website::rawValue() const { return Platform::Json::enumText(value_); }

std::optional<Website> Website::fromRawValue(std::string_view rawValue) {
    return Platform::Json::enumFromText<Value>(rawValue);
}

const std::array<Website, 10>& Website::allCases() {
    static constexpr std::array<Website, 10> cases{youtube, bilibili,   x,      reddit,        zhihu,
                                                   juejin,  hackerNews, github, stackOverflow, wikipedia};
    return cases;
}

std::string_view Website::name() const { return siteNames[value_]; }

std::span<const std::string_view> Website::domains() const {
    switch (value_) {
        case youtube: return Sites::youtubeDomains;
        case bilibili: return Sites::bilibiliDomains;
        case x: return Sites::xDomains;
        case reddit: return Sites::redditDomains;
        case zhihu: return Sites::zhihuDomains;
        case juejin: return Sites::juejinDomains;
        case hackerNews: return Sites::hackerNewsDomains;
        case github: return Sites::githubDomains;
        case stackOverflow: return Sites::stackOverflowDomains;
        case wikipedia: return Sites::wikipediaDomains;
    }
    return {};
}

bool Website::isKnownHost(std::string_view host) const {
    switch (value_) {
        case youtube: return contains(Sites::youtubeHosts, host);
        case bilibili: return contains(Sites::bilibiliHosts, host);
        case x: return contains(Sites::xHosts, host);
        case reddit: return contains(Sites::redditHosts, host);
        case zhihu: return contains(Sites::zhihuHosts, host);
        case juejin: return contains(Sites::juejinHosts, host);
        case hackerNews: return contains(Sites::hackerNewsHosts, host);
        case github: return contains(Sites::githubHosts, host);
        case stackOverflow: return contains(Sites::stackOverflowHosts, host);
        case wikipedia: return host == Sites::wikipediaDomains[0] || patterns().wikipediaEdition.isFound(host);
    }
    return false;
}

std::optional<Website> Website::matching(std::string_view host) {
    const std::string lowered = Platform::Text::lowercased(host);
    for (Website site : allCases()) {
        const auto domains = site.domains();
        bool belongs = std::any_of(domains.begin(), domains.end(), [&lowered](std::string_view domain) {
            return Platform::Url::hostBelongsTo(lowered, domain);
        });
        if (belongs && site.isKnownHost(lowered)) return site;
    }
    return std::nullopt;
}

std::optional<Website::View> Website::view(std::string_view path, std::string_view host) const {
    const std::string lowered = Platform::Text::lowercased(path);
    std::vector<std::string_view> segments;
    for (std::size_t from = 0; from <= lowered.size();) {
        std::size_t to = std::min(lowered.find('/', from), lowered.size());
        if (to > from) segments.emplace_back(lowered.data() + from, to - from);
        from = to + 1;
    }
    std::string p;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) p += '/';
        p += segments[i];
    }
    const Patterns& rules = patterns();
    // Texts are equal when canonically equivalent ("ペ" may arrive as "ヘ" and a combining mark).
    auto isOneOf = [&p](std::initializer_list<std::string_view> options) {
        return std::any_of(options.begin(), options.end(),
                           [&p](std::string_view option) { return Platform::Text::canonicallyEqual(p, option); });
    };

    switch (value_) {
        case youtube:
            if (p == "watch" || rules.youtubeShort.isFound(p)) return View::video;
            if (host == Sites::youtubeShortLinks && segments.size() == 1) return View::video;
            if (isOneOf({"", "results", "playlist", "shorts"}) || rules.youtubeListing.isFound(p)) return View::listing;
            return std::nullopt;
        case bilibili:
            if (rules.bilibiliVideo.isFound(p)) return View::video;
            if (p.empty() || rules.bilibiliListing.isFound(p)) return View::listing;
            if (host == Sites::bilibiliSearch && isOneOf({"all", "video", "bangumi"})) return View::listing;
            if (host == Sites::bilibiliSpace && rules.bilibiliSpace.isFound(p)) return View::listing;
            return std::nullopt;
        case x: {
            if (rules.xPost.isFound(p) || rules.xWebPost.isFound(p)) return View::post;
            if (isOneOf({"", "home", "explore", "search"}) || rules.xList.isFound(p)) return View::listing;
            static constexpr std::array<std::string_view, 13> reserved{
                "i",     "messages", "settings", "compose", "notifications", "login", "logout",
                "signup", "tos",     "privacy",  "about",   "help",          "account"};
            if (contains(reserved, segments.front())) return std::nullopt;
            static constexpr std::array<std::string_view, 4> tabs{"with_replies", "media", "highlights", "likes"};
            if (rules.xAccount.isFound(segments.front()) &&
                (segments.size() == 1 || (segments.size() == 2 && contains(tabs, segments[1])))) {
                return View::listing;
            }
            return std::nullopt;
        }
        case reddit:
            if (rules.redditPost.isFound(p)) return View::post;
            if (isOneOf({"", "best", "hot", "new", "top", "search"}) || rules.redditListing.isFound(p)) {
                return View::listing;
            }
            return std::nullopt;
        case zhihu:
            if (rules.zhihuQuestion.isFound(p)) return View::question;
            if (rules.zhihuArticle.isFound(p)) return View::article;
            if (isOneOf({"", "hot", "explore", "follow", "search"})) return View::listing;
            return std::nullopt;
        case juejin:
            if (rules.juejinArticle.isFound(p)) return View::article;
            if (isOneOf({"", "recommended", "following", "hot", "search"}) || rules.juejinListing.isFound(p)) {
                return View::listing;
            }
            return std::nullopt;
        case hackerNews:
            if (p == "item") return View::post;
            if (isOneOf({"", "news", "newest", "front", "ask", "show", "jobs", "best"})) return View::listing;
            return std::nullopt;
        case github: {
            if (rules.githubIssue.isFound(p)) return View::issue;
            if (isOneOf({"", "explore", "trending", "search"}) || rules.githubListing.isFound(p)) return View::listing;
            static constexpr std::array<std::string_view, 10> reserved{
                "settings", "orgs", "users", "marketplace", "topics", "collections", "sponsors", "features",
                "account",  "login"};
            if (segments.size() == 2 && !contains(reserved, segments[0])) return View::repository;
            return std::nullopt;
        }
        case stackOverflow:
            if (rules.stackOverflowQuestion.isFound(p)) return View::question;
            if (isOneOf({"", "questions", "search", "tags"}) || rules.stackOverflowListing.isFound(p)) {
                return View::listing;
            }
            return std::nullopt;
        case wikipedia:
            if (isOneOf({"wiki/main_page", "wiki/wikipedia:首页", "wiki/メインページ", ""})) return View::listing;
            if (segments.size() >= 2 && segments[0] == "wiki") {
                if (segments[1].find(':') != std::string_view::npos) return std::nullopt;
                return View::article;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace Domain
