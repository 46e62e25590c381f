#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruvuzavoreduvoz {

// One domain rule: a host, optionally with every host below it, less the excluded subdomains (and
// everything below them).
struct DomainRule {
    std::string domain;
    bool includeSubdomains = false;
    std::vector<std::string> excludedSubdomains;

    bool operator==(const DomainRule&) const = default;

    // {"domain", "includeSubdomains", "excludedSubdomains"}: all three written; on reading only
    // "domain" is required, the others default to false and empty.
    nlohmann::json toJson() const;
    static DomainRule fromJson(const nlohmann::json& json);
};

// One address rule: a plain pattern compared by host name or substring (`legacy`), or a domain
// rule (`structured`).
struct UrlRule {
    std::variant<std::string, DomainRule> rule;

    static UrlRule legacy(std::string pattern) { return UrlRule{std::move(pattern)}; }
    static UrlRule structured(DomainRule domainRule) { return UrlRule{std::move(domainRule)}; }

    const std::string* legacyPattern() const { return std::get_if<std::string>(&rule); }
    const DomainRule* structuredRule() const { return std::get_if<DomainRule>(&rule); }

    bool operator==(const UrlRule&) const = default;

    // The pattern as a JSON string, or the domain rule's object. Reading takes a string as `legacy`
    // and anything else as a domain rule object, failing as that reading fails.
    nlohmann::json toJson() const;
    static UrlRule fromJson(const nlohmann::json& json);
};

// The address decision of a walk, prepared from its rules.
struct UrlPolicy {
    static constexpr std::string_view invalidPolicyReason = "Invalid domain policy";

    // The legacy patterns, lower-cased, in their order.
    std::vector<std::string> patterns;
    // The normalised domain rules of the ignored list.
    std::vector<DomainRule> blocked;
    // The normalised include rules.
    std::vector<DomainRule> included;
    // "Invalid domain policy" when a rule could not be normalised; such a policy refuses every
    // address.
    std::optional<std::string> invalidReason;

    UrlPolicy() = default;
    UrlPolicy(const std::vector<UrlRule>& ignored, const std::vector<DomainRule>& included);

    // Whether the page at `address` may be recorded: refused by an invalid policy, then by a legacy
    // pattern, then by a blocking rule; with include rules, only covered addresses are accepted.
    bool shouldCapture(std::optional<std::string_view> address) const;

    // The host a rule names: trimmed, completed with "https://" when it has no scheme, parsed, and
    // required to be http or https with a host; lower-cased, without leading and trailing dots,
    // and then still holding a "." (so ".", "example." and ".com" name nothing). Nothing when any
    // step fails.
    static std::optional<std::string> normalizedHost(std::string_view text);

    // The rule with its domain and excluded subdomains normalised, or nothing when one of them
    // fails, when excluded subdomains are given without `includeSubdomains`, or when an excluded
    // subdomain is not strictly below the domain.
    static std::optional<DomainRule> normalized(const DomainRule& rule);

    // Whether `rule` covers the (normalised) host `host`.
    static bool covers(const DomainRule& rule, std::string_view host);
};

}  // namespace ruvuzavoreduvoz
