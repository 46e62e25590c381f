// Url::parse on any bytes, and the address rules built on it: a URL keeps its text and every
// component as written, holds no white space or control character, and a domain rule the policy
// accepts names a real host, which it then blocks or includes.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"
#include "ruvuzavoreduvoz/Privacy/UrlPolicy.hpp"

#include <algorithm>
#include <string>
#include <vector>

using Platform::Url;
using ruvuzavoreduvoz::DomainRule;
using ruvuzavoreduvoz::UrlPolicy;
using ruvuzavoreduvoz::UrlRule;

namespace {

bool isControl(char32_t scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F); }

void checkDecoded(const std::optional<std::string>& component) {
    if (!component) return;
    if (auto decoded = Url::percentDecode(*component))
        Fuzz::check(Platform::Text::isValidUtf8(*decoded), "a percent-decoded component is valid UTF-8");
}

// The five components of a URL reference, split as RFC 3986 (appendix B) splits any of them.
struct Split {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

Split split(std::string_view text) {
    Split result;
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        result.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        result.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (const std::size_t colon = text.find(':');
        colon != std::string_view::npos && colon > 0 && text.find_first_of("/?#") > colon) {
        result.scheme = text.substr(0, colon);
        text = text.substr(colon + 1);
    }
    if (text.starts_with("//")) {
        const std::size_t end = text.find('/', 2);
        result.authority = text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    result.path = text;
    return result;
}

void checkUrl(std::string_view input) {
    const std::optional<Url> url = Url::parse(input);
    if (!url) return;
    Fuzz::check(url->absoluteString() == input, "a URL keeps its text");
    Fuzz::check(Platform::Text::isValidUtf8(input), "a URL is valid UTF-8");
    for (std::size_t offset = 0; offset < input.size();) {
        const char32_t scalar = Platform::Text::nextScalar(input, offset);
        Fuzz::check(!isControl(scalar), "a URL holds no control character");
        Fuzz::check(!Platform::Text::isWhiteSpace(scalar), "a URL holds no white space");
    }

    // The components are pieces of the text, in order.
    std::string rebuilt;
    if (url->scheme()) rebuilt += *url->scheme() + ":";
    if (url->hasAuthority()) {
        rebuilt += "//";
        if (url->user()) {
            rebuilt += *url->user();
            if (url->password()) rebuilt += ":" + *url->password();
            rebuilt += "@";
        }
        rebuilt += url->host().value_or("");
        if (url->portText()) rebuilt += ":" + *url->portText();
    } else {
        Fuzz::check(!url->host() && !url->user() && !url->portText(), "only an authority has a host, user or port");
    }
    rebuilt += url->path();
    if (url->query()) rebuilt += "?" + *url->query();
    if (url->fragment()) rebuilt += "#" + *url->fragment();
    Fuzz::check(rebuilt == input, "the components put together give the text");

    const Split parts = split(input);
    Fuzz::check(url->scheme() == parts.scheme, "the scheme is the text before the first \":\"");
    Fuzz::check(url->hasAuthority() == parts.authority.has_value(), "an authority follows \"//\"");
    Fuzz::check(url->path() == parts.path, "the path runs to the first \"?\" or \"#\"");
    Fuzz::check(url->query() == parts.query, "the query runs from the first \"?\" to the first \"#\"");
    Fuzz::check(url->fragment() == parts.fragment, "the fragment follows the first \"#\"");

    if (url->portText()) {
        const std::string digits = *url->portText();
        Fuzz::check(digits.find_first_not_of("0123456789") == std::string::npos, "a port is digits");
        Fuzz::check(url->port().has_value() == !digits.empty(), "a port has a number when it has digits");
        if (url->port()) {
            const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size() - 1);
            Fuzz::check(std::to_string(*url->port()) == digits.substr(significant), "a port is the number of its digits");
        }
    }
    if (auto items = url->queryItems()) {
        std::string joined;
        for (std::size_t i = 0; i < items->size(); ++i) {
            if (i > 0) joined += "&";
            joined += (*items)[i].name;
            if ((*items)[i].value) joined += "=" + *(*items)[i].value;
        }
        Fuzz::check(joined == *url->query(), "the query items put together give the query");
    }
    for (const auto& component : {url->user(), url->password(), url->host(), std::optional(url->path()), url->query(),
                                  url->fragment()})
        checkDecoded(component);
}

void checkRules(std::string_view input) {
    // The first line is a domain, the others subdomains excluded from it.
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\n', start);
        lines.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const std::string& domain = lines.front();

    const std::optional<std::string> host = UrlPolicy::normalizedHost(domain);
    if (host) {
        Fuzz::check(!host->empty() && host->find('.') != std::string::npos, "a normalised host holds a \".\"");
        Fuzz::check(host->front() != '.' && host->back() != '.', "a normalised host has no outer dot");
        Fuzz::check(Platform::Text::lowercased(*host) == *host, "a normalised host is lower-case");
        Fuzz::check(UrlPolicy::normalizedHost(*host) == host, "normalising a normalised host keeps it");
    }
    const std::string address = "https://" + host.value_or("") + "/";

    const UrlPolicy blocking({UrlRule::structured(DomainRule{domain, false, {}})}, {});
    Fuzz::check(blocking.invalidReason.has_value() != host.has_value(), "a domain rule is valid when its host is");
    if (!blocking.invalidReason) Fuzz::check(!blocking.shouldCapture(address), "a blocking rule blocks its host");

    const UrlPolicy including({}, {DomainRule{domain, false, {}}});
    if (!including.invalidReason) Fuzz::check(including.shouldCapture(address), "an include rule includes its host");

    if (lines.size() > 1) {
        const DomainRule rule{domain, true, std::vector<std::string>(lines.begin() + 1, lines.end())};
        if (auto normalized = UrlPolicy::normalized(rule)) {
            const UrlPolicy policy({UrlRule::structured(rule)}, {});
            Fuzz::check(!policy.invalidReason, "a rule that normalises makes a valid policy");
            Fuzz::check(!policy.shouldCapture("https://" + normalized->domain + "/"), "a rule blocks its domain");
            for (const std::string& excluded : normalized->excludedSubdomains) {
                Fuzz::check(excluded.size() > normalized->domain.size() + 1 && excluded.ends_with("." + normalized->domain),
                            "an excluded subdomain lies below the domain");
                Fuzz::check(policy.shouldCapture("https://" + excluded + "/"), "an excluded subdomain is not blocked");
            }
        }
    }

    const UrlPolicy legacy({UrlRule::legacy(domain)}, {});
    (void)legacy.shouldCapture(input);
    (void)legacy.shouldCapture(std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::text(data, size);
    checkUrl(input);
    checkRules(input);
    return 0;
}
