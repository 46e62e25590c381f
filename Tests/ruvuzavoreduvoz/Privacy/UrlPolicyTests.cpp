#include "ruvuzavoreduvoz/Privacy/UrlPolicy.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;
namespace Json = Platform::Json;

DomainRule rule(std::string domain, bool subdomains = false, std::vector<std::string> excluded = {}) {
    return DomainRule{std::move(domain), subdomains, std::move(excluded)};
}

TEST(UrlPolicy, NormalisesRuleHosts) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Example.COM", "example.com"},
        {"  https://Sub.Example.com:8443/path?q=1 \n", "sub.example.com"},
        {"http://user@example.org/", "example.org"},
        {".example.com.", "example.com"},
        {"localhost", std::nullopt},           // single label
        {"ftp://example.com", std::nullopt},    // another scheme
        {"HTTPS://example.com", std::nullopt},  // the scheme must be written in lower case
        {"   ", std::nullopt},
        {"exa mple.com", std::nullopt},         // not a URL
        {"a.b.", "a.b"},
        {".", std::nullopt},                    // no label left once the outer dots are gone
        {"..", std::nullopt},
        {"example.", std::nullopt},             // a single label once the outer dots are gone
        {".com", std::nullopt},
        {"https://..com../", std::nullopt},
        {"exa\u00a0mple.com", std::nullopt},    // white space or a control inside the host
        {"exa\u3000mple.com", std::nullopt},
        {"exa\u2028mple.com", std::nullopt},
        {"exa\u0085mple.com", std::nullopt},
        {"exa\u0080mple.com", std::nullopt},
        {"example.com\u00a0", "example.com"},   // outer white space is trimmed first
    };
    for (const auto& [text, host] : cases) EXPECT_EQ(UrlPolicy::normalizedHost(text), host) << text;
}

TEST(UrlPolicy, InvalidRulesMakeThePolicyRefuseEverything) {
    const std::vector<DomainRule> invalid[] = {
        {rule("localhost")},
        {rule("example.com", false, {"a.example.com"})},   // excluded subdomains need includeSubdomains
        {rule("example.com", true, {"example.com"})},      // equal to the domain
        {rule("example.com", true, {"example.org"})},      // outside the domain
        {rule("example.com", true, {"badexample.com"})},   // not below it either
        {rule("ftp://example.com")},
    };
    for (const auto& included : invalid) {
        UrlPolicy policy({}, included);
        EXPECT_EQ(policy.invalidReason, std::optional<std::string>("Invalid domain policy")) << included[0].domain;
        EXPECT_TRUE(policy.included.empty());
        EXPECT_FALSE(policy.shouldCapture("https://example.com/"));
        EXPECT_FALSE(policy.shouldCapture(std::nullopt));
    }
    // Blocking rules that name no domain make the policy refuse everything too, rather than
    // block nothing.
    const std::vector<UrlRule> invalidBlocking[] = {
        {UrlRule::structured(rule("."))},
        {UrlRule::structured(rule("example."))},
        {UrlRule::structured(rule(".com", true))},
        {UrlRule::structured(rule("exa\u00a0mple.com"))},
        {UrlRule::structured(rule("exa\u009fmple.com"))},
        {UrlRule::structured(rule("example.com", true, {"."}))},
        {UrlRule::structured(rule("example.com", true, {"a\u2029.example.com"}))},
    };
    for (const auto& ignored : invalidBlocking) {
        UrlPolicy policy(ignored, {});
        const DomainRule& invalidRule = *ignored[0].structuredRule();
        EXPECT_EQ(policy.invalidReason, std::optional<std::string>("Invalid domain policy")) << invalidRule.domain;
        EXPECT_TRUE(policy.blocked.empty()) << invalidRule.domain;
        EXPECT_FALSE(policy.shouldCapture("https://example.org/")) << invalidRule.domain;
        EXPECT_FALSE(policy.shouldCapture(std::nullopt)) << invalidRule.domain;
    }
    // Rules before the failing one are kept; included rules are dropped.
    UrlPolicy partial({UrlRule::legacy("Ads"), UrlRule::structured(rule("a.com")), UrlRule::structured(rule("x"))},
                      {rule("b.com")});
    EXPECT_EQ(partial.patterns, std::vector<std::string>{"ads"});
    EXPECT_EQ(partial.blocked, std::vector<DomainRule>{rule("a.com")});
    EXPECT_TRUE(partial.included.empty());
    EXPECT_TRUE(partial.invalidReason.has_value());
}

struct Decision {
    std::optional<std::string> address;
    bool captured;
};

void expectDecisions(const UrlPolicy& policy, std::initializer_list<Decision> decisions, const char* label) {
    for (const Decision& d : decisions)
        EXPECT_EQ(policy.shouldCapture(d.address), d.captured) << label << ": " << d.address.value_or("<none>");
}

TEST(UrlPolicy, LegacyPatterns) {
    expectDecisions(UrlPolicy({UrlRule::legacy("Facebook")}, {}),
                    {
                        {"https://www.facebook.com/feed", false},  // a whole label
                        {"facebook.com", false},                   // completed with https://
                        {"https://notfacebook.com", true},         // only part of a label
                        {"https://facebooking.net", true},
                        {std::nullopt, true},
                    },
                    "label");
    expectDecisions(UrlPolicy({UrlRule::legacy("example.com")}, {}),
                    {
                        {"https://example.com", false},
                        {"http://deep.sub.example.com/x", false},
                        {"https://badexample.com", true},
                        {"https://example.com.evil.org", true},
                    },
                    "dotted");
    // Without a host the lowered address is searched for the pattern.
    expectDecisions(UrlPolicy({UrlRule::legacy("secret")}, {}),
                    {
                        {"My SECRET notes", false},  // not a URL even with https:// in front
                        {"https:///secret/path", false},
                        {"My plain notes", true},
                        {"file:///Users/me/secret.txt", true},  // "https://file:..." has the host "file"
                    },
                    "no host");
}

TEST(UrlPolicy, DomainRules) {
    const UrlPolicy blocking({UrlRule::structured(rule("Example.com", true, {"docs.example.com"})),
                              UrlRule::structured(rule("api.docs.example.com"))},
                             {});
    expectDecisions(blocking,
                    {
                        {"https://example.com/", false},
                        {"https://www.example.com/", false},
                        {"https://docs.example.com/", true},    // exempted by the rule that lists it
                        {"https://a.docs.example.com/", true},  // and everything below it
                        {"https://api.docs.example.com/", false},  // blocked by the other rule
                        {"https://example.org/", true},
                        {"example.com", true},    // no scheme: no host for domain rules
                        {std::nullopt, true},
                    },
                    "blocking");
    const UrlPolicy including({}, {rule("example.com"), rule("wiki.org", true)});
    expectDecisions(including,
                    {
                        {"https://example.com/page", true},
                        {"https://www.example.com/", false},   // no includeSubdomains
                        {"https://en.wiki.org/", true},
                        {"https://other.net/", false},
                        {"  https://EXAMPLE.com.  ", true},    // trimmed, lower-cased, dots removed
                        {"example.com", false},                // no scheme
                        {"ftp://example.com", false},
                        {std::nullopt, false},
                    },
                    "including");
    const UrlPolicy both({UrlRule::structured(rule("ads.wiki.org"))}, {rule("wiki.org", true)});
    expectDecisions(both, {{"https://ads.wiki.org/", false}, {"https://en.wiki.org/", true}}, "block beats include");
    const UrlPolicy legacyFirst({UrlRule::legacy("wiki")}, {rule("wiki.org", true)});
    expectDecisions(legacyFirst, {{"https://en.wiki.org/", false}}, "legacy before domain rules");
    expectDecisions(UrlPolicy(), {{"anything", true}, {std::nullopt, true}}, "empty");
}

TEST(UrlRule, JsonForms) {
    const DomainRule full = rule("example.com", true, {"a.example.com"});
    EXPECT_EQ(full.toJson(), Json::parse(R"({"domain":"example.com","includeSubdomains":true,
                                              "excludedSubdomains":["a.example.com"]})"));
    EXPECT_EQ(DomainRule::fromJson(Json::parse(R"({"domain":"x.org","extra":1})")), rule("x.org"));
    EXPECT_EQ(DomainRule::fromJson(Json::parse(R"({"domain":"x.org","includeSubdomains":null})")), rule("x.org"));
    EXPECT_THROW(DomainRule::fromJson(Json::parse(R"({"includeSubdomains":true})")), Platform::DecodingError);

    EXPECT_EQ(UrlRule::legacy("ads").toJson(), nlohmann::json("ads"));
    EXPECT_EQ(UrlRule::fromJson(nlohmann::json("ads")), UrlRule::legacy("ads"));
    EXPECT_EQ(UrlRule::fromJson(full.toJson()), UrlRule::structured(full));
    try {
        UrlRule::fromJson(Json::parse("42"));
        FAIL() << "a number is no rule";
    } catch (const Platform::DecodingError& error) {
        EXPECT_EQ(error.kind(), Platform::DecodingError::Kind::typeMismatch);
    }
    try {
        UrlRule::fromJson(Json::parse(R"({"includeSubdomains":true})"));
        FAIL() << "an object without domain is no rule";
    } catch (const Platform::DecodingError& error) {
        EXPECT_EQ(error.kind(), Platform::DecodingError::Kind::keyNotFound);
    }
}

}  // namespace
