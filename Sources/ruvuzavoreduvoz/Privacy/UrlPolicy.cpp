#include "ruvuzavoreduvoz/Privacy/UrlPolicy.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"

namespace ruvuzavoreduvoz {

namespace Json = Platform::Json;
namespace Text = Platform::Text;

namespace {

constexpr auto hostBelongsTo = Platform::Url::hostBelongsTo;

std::string_view trimDots(std::string_view text) {
    while (!text.empty() && text.front() == '.') text.remove_prefix(1);
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    return text;
}

bool isWebScheme(const std::optional<std::string>& scheme) {
    return scheme && (*scheme == "http" || *scheme == "https");
}

// The host of `text` when it parses as an http or https URL with a host: lower-cased, without
// leading and trailing dots.
std::optional<std::string> webHost(std::string_view text) {
    auto url = Platform::Url::parse(text);
    if (!url || !isWebScheme(url->scheme()) || !url->host()) return std::nullopt;
    return std::string(trimDots(Text::lowercased(*url->host())));
}

bool legacyRefuses(const std::vector<std::string>& patterns, std::string_view address) {
    std::string candidate = (address.starts_with("http://") || address.starts_with("https://"))
                                ? std::string(address)
                                : "https://" + std::string(address);
    std::optional<std::string> host;
    if (auto url = Platform::Url::parse(candidate); url && url->host()) host = Text::lowercased(*url->host());
    if (!host) {
        std::string lowered = Text::lowercased(address);
        for (const std::string& pattern : patterns)
            if (lowered.find(pattern) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string_view> labels;
    for (std::size_t start = 0; start <= host->size();) {
        std::size_t dot = host->find('.', start);
        if (dot == std::string::npos) dot = host->size();
        if (dot > start) labels.push_back(std::string_view(*host).substr(start, dot - start));
        start = dot + 1;
    }
    for (const std::string& pattern : patterns) {
        if (hostBelongsTo(*host, pattern)) return true;
        if (pattern.find('.') == std::string::npos)
            for (std::string_view label : labels)
                if (label == pattern) return true;
    }
    return false;
}

}  // namespace

nlohmann::json DomainRule::toJson() const {
    nlohmann::json json = Json::object();
    Json::set(json, "domain", domain);
    Json::set(json, "includeSubdomains", includeSubdomains);
    Json::set(json, "excludedSubdomains", excludedSubdomains);
    return json;
}

DomainRule DomainRule::fromJson(const nlohmann::json& json) {
    return DomainRule{
        .domain = Json::required<std::string>(json, "domain"),
        .includeSubdomains = Json::optional<bool>(json, "includeSubdomains").value_or(false),
        .excludedSubdomains = Json::optional<std::vector<std::string>>(json, "excludedSubdomains").value_or(
            std::vector<std::string>{}),
    };
}

nlohmann::json UrlRule::toJson() const {
    if (const std::string* pattern = legacyPattern()) return Json::encode(*pattern);
    return std::get<DomainRule>(rule).toJson();
}

UrlRule UrlRule::fromJson(const nlohmann::json& json) {
    if (json.is_string()) return legacy(Json::decode<std::string>(json));
    return structured(Json::decode<DomainRule>(json));
}

std::optional<std::string> UrlPolicy::normalizedHost(std::string_view text) {
    std::string_view trimmed = Text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    std::string candidate(trimmed);
    if (candidate.find("://") == std::string::npos) candidate.insert(0, "https://");
    auto url = Platform::Url::parse(candidate);
    if (!url || !isWebScheme(url->scheme()) || !url->host()) return std::nullopt;
    // The dots are counted once the outer ones are gone: "." or "example." names no domain.
    std::string host(trimDots(Text::lowercased(*url->host())));
    if (host.find('.') == std::string::npos) return std::nullopt;
    return host;
}

std::optional<DomainRule> UrlPolicy::normalized(const DomainRule& rule) {
    DomainRule result{.domain = {}, .includeSubdomains = rule.includeSubdomains, .excludedSubdomains = {}};
    auto domain = normalizedHost(rule.domain);
    if (!domain) return std::nullopt;
    result.domain = std::move(*domain);
    for (const std::string& excluded : rule.excludedSubdomains) {
        auto host = normalizedHost(excluded);
        if (!host) return std::nullopt;
        result.excludedSubdomains.push_back(std::move(*host));
    }
    if (!result.excludedSubdomains.empty() && !result.includeSubdomains) return std::nullopt;
    for (const std::string& excluded : result.excludedSubdomains)
        if (excluded == result.domain || !hostBelongsTo(excluded, result.domain)) return std::nullopt;
    return result;
}

bool UrlPolicy::covers(const DomainRule& rule, std::string_view host) {
    for (const std::string& excluded : rule.excludedSubdomains)
        if (hostBelongsTo(host, excluded)) return false;
    return rule.includeSubdomains ? hostBelongsTo(host, rule.domain) : host == rule.domain;
}

UrlPolicy::UrlPolicy(const std::vector<UrlRule>& ignored, const std::vector<DomainRule>& includedRules) {
    auto invalidate = [this] {
        included.clear();
        invalidReason = std::string(invalidPolicyReason);
    };
    for (const UrlRule& rule : ignored) {
        if (const std::string* pattern = rule.legacyPattern()) {
            patterns.push_back(Text::lowercased(*pattern));
        } else if (auto domainRule = normalized(*rule.structuredRule())) {
            blocked.push_back(std::move(*domainRule));
        } else {
            invalidate();
            return;
        }
    }
    for (const DomainRule& rule : includedRules) {
        auto domainRule = normalized(rule);
        if (!domainRule) {
            invalidate();
            return;
        }
        included.push_back(std::move(*domainRule));
    }
}

bool UrlPolicy::shouldCapture(std::optional<std::string_view> address) const {
    if (invalidReason) return false;
    if (address && legacyRefuses(patterns, *address)) return false;
    if (blocked.empty() && included.empty()) return true;
    std::optional<std::string> host = address ? webHost(Text::trim(*address)) : std::nullopt;
    if (!host) return included.empty();
    for (const DomainRule& rule : blocked)
        if (covers(rule, *host)) return false;
    if (included.empty()) return true;
    for (const DomainRule& rule : included)
        if (covers(rule, *host)) return true;
    return false;
}

}  // namespace ruvuzavoreduvoz
