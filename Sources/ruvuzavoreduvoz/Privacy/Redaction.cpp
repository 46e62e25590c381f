#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include "ruvuzavoreduvoz/Privacy/AddressSecrets.hpp"
#include "ruvuzavoreduvoz/Privacy/RedactionRules.hpp"
#include "ruvuzavoreduvoz/Privacy/SecretPrefixes.hpp"

#include "Platform/Foundation/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace ruvuzavoreduvoz::Privacy {

namespace {

namespace P = SecretPrefixes;

// ---- Characters whose case folding yields ASCII letters ----

const icu::UnicodeSet& foldingToAsciiLetters() {
    static const icu::UnicodeSet set = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet changing(UNICODE_STRING_SIMPLE("[:Changes_When_Casefolded:]"), status);
        if (U_FAILURE(status)) throw std::runtime_error("ICU has no case-folding data");
        icu::UnicodeSet result;
        icu::UnicodeSetIterator members(changing);
        while (members.next()) {
            if (members.isString()) continue;
            UChar32 scalar = members.getCodepoint();
            if (scalar < 0x80) continue;
            icu::UnicodeString folded(scalar);
            folded.foldCase(U_FOLD_CASE_DEFAULT);
            for (int32_t i = 0; i < folded.length(); ++i) {
                char16_t unit = folded.charAt(i);
                if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) {
                    result.add(scalar);
                    break;
                }
            }
        }
        result.freeze();
        return result;
    }();
    return set;
}

// ---- Building the rules ----

// "(?:a|b|c)" over the given literals, each escaped.
template <typename Literals>
std::string anyOf(const Literals& literals) {
    std::string out = "(?:";
    bool first = true;
    for (std::string_view literal : literals) {
        if (!first) out += '|';
        out += Platform::Regex::escape(literal);
        first = false;
    }
    return out + ")";
}

std::string escaped(std::string_view literal) { return Platform::Regex::escape(literal); }

// Every concatenation of one of `heads` with one of `tails`.
template <typename Heads, typename Tails>
std::vector<std::string> combinations(const Heads& heads, const Tails& tails) {
    std::vector<std::string> out;
    for (std::string_view head : heads) {
        for (std::string_view tail : tails) out.push_back(std::string(head) + std::string(tail));
    }
    return out;
}

enum class Marker { plain, keepGroup, password };

RedactionRule rule(std::string_view name, const std::string& pattern,
                   std::function<bool(const TextFacts&)> mayMatch, Marker marker = Marker::plain) {
    std::string text = marker == Marker::password ? "[PASSWORD]" : "[" + std::string(name) + "]";
    std::string replacement = marker == Marker::keepGroup ? text + "$1" : text;
    return RedactionRule{name, std::move(text), std::move(replacement), Platform::Regex::compile(pattern),
                         std::move(mayMatch)};
}

bool hasAssignment(const TextFacts& facts) { return facts.has('=') || facts.has(':'); }

bool mayHoldAnyCaseless(const TextFacts& facts, std::initializer_list<std::string_view> keywords) {
    for (std::string_view keyword : keywords) {
        if (facts.mayHoldCaseless(keyword)) return true;
    }
    return false;
}

// The masking bullets of PASSWORD_DOTS in UTF-8: U+2022, U+00B7, U+25CF, U+25CB, U+25E6, U+2981,
// U+2043.
constexpr std::array<std::string_view, 7> maskingBullets = {
    "\xE2\x80\xA2", "\xC2\xB7", "\xE2\x97\x8F", "\xE2\x97\x8B", "\xE2\x97\xA6", "\xE2\xA6\x81", "\xE2\x81\x83"};

// Token characters: ASCII letters, digits, underscore and hyphen.
constexpr std::string_view token = "[A-Za-z0-9_-]";
// The keep-group ending of the token rules: one character that is not a token character, or the
// end of the text.
constexpr std::string_view afterToken = "([^A-Za-z0-9_-]|\\z)";

std::vector<RedactionRule> buildRules() {
    const std::string tok(token);
    const std::string after(afterToken);
    std::vector<RedactionRule> rules;
    rules.reserve(51);

    rules.push_back(rule("CREDIT_CARD", R"(\b(?:\d{4}[-\s]?){3}\d{4}\b)",
                         [](const TextFacts& f) { return f.digits() >= 16 && f.longestDigitRun() >= 4; }));
    rules.push_back(rule("SSN", R"(\b\d{3}-\d{2}-\d{4}\b)",
                         [](const TextFacts& f) { return f.has('-') && f.digits() >= 9 && f.longestDigitRun() >= 3; }));
    // The credential addresses come before EMAIL: EMAIL would otherwise take the end of the
    // password, the "@" and the host first, and leave the rest of a password that holds a
    // non-word character in the text.
    rules.push_back(rule(
        "CONNECTION_STRING",
        R"((?i)(?:postgres|postgresql|mysql|mariadb|mongodb|mongodb\+srv|redis|rediss|amqp|amqps)://[^:]+:[^@]+@[^\s]+)",
        [](const TextFacts& f) { return f.has('@') && f.contains("://"); }));
    rules.push_back(rule("URL_WITH_CREDENTIALS", R"([a-z][a-z0-9+.-]*://[^:]+:[^@]+@[^\s]+)",
                         [](const TextFacts& f) { return f.has('@') && f.contains("://"); }));
    rules.push_back(rule("EMAIL", R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b)",
                         [](const TextFacts& f) { return f.has('@') && f.has('.'); }));
    rules.push_back(rule(
        "PHONE",
        R"(\+\d{1,3}[-.\s]?\(?[2-9]\d{2}\)?[-.\s]?\d{3}[-.\s]?\d{4}|\(?[2-9]\d{2}\)[-.\s]?\d{3}[-.\s]?\d{4}|[2-9]\d{2}[-.\s]\d{3}[-.\s]\d{4})",
        [](const TextFacts& f) { return f.digits() >= 10 && f.longestDigitRun() >= 3; }));
    rules.push_back(rule(
        "IP_ADDRESS",
        R"(\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\b)",
        [](const TextFacts& f) { return f.count('.') >= 3 && f.digits() >= 4; }));
    rules.push_back(rule("JWT_TOKEN", "\\b" + escaped(P::jsonWebToken) + tok + "{10,}\\." + tok + "+\\." + tok + "+",
                         [](const TextFacts& f) { return f.count('.') >= 2 && f.contains(P::jsonWebToken); }));
    rules.push_back(rule("PRIVATE_KEY", escaped(P::pemBegin) + " [A-Z\\s]*PRIVATE KEY" + escaped(P::pemDashes),
                         [](const TextFacts& f) {
                             return f.contains(P::pemBegin) && f.contains("PRIVATE KEY-----");
                         }));
    rules.push_back(rule("PRIVATE_KEY", escaped(P::pemBegin) + " [A-Z\\s]*SECRET" + escaped(P::pemDashes),
                         [](const TextFacts& f) { return f.contains(P::pemBegin) && f.contains("SECRET-----"); }));
    rules.push_back(rule("STRIPE_KEY", "\\b" + anyOf(P::stripe) + "[A-Za-z0-9]{10,}",
                         [](const TextFacts& f) { return f.containsAny(P::stripe); }));
    rules.push_back(rule("ANTHROPIC_KEY",
                         "\\b" + escaped(P::anthropic) + anyOf(P::anthropicKinds) + "[0-9]{2}-" + tok + "{40,}",
                         [](const TextFacts& f) { return f.contains(P::anthropic); }));
    rules.push_back(rule("OPENAI_KEY",
                         "\\b" + escaped(P::openAI) + "(?:" + escaped(P::openAIProjectScope) + "|" +
                             escaped(P::openAIServiceAccountScope) + ")?" + tok + "{40,}\\b",
                         [](const TextFacts& f) { return f.contains(P::openAI); }));
    rules.push_back(rule("GOOGLE_API_KEY", "\\b" + escaped(P::googleAPIKey) + tok + "{35}\\b",
                         [](const TextFacts& f) { return f.contains(P::googleAPIKey); }));
    rules.push_back(rule("ELEVENLABS_KEY", "\\b" + escaped(P::elevenLabs) + "[0-9a-f]{48}([^0-9a-f]|\\z)",
                         [](const TextFacts& f) { return f.contains(P::elevenLabs); }, Marker::keepGroup));
    rules.push_back(rule("GOOGLE_OAUTH_TOKEN", "\\b" + escaped(P::googleOAuthToken) + tok + "{40,}" + after,
                         [](const TextFacts& f) { return f.contains(P::googleOAuthToken); }, Marker::keepGroup));
    rules.push_back(rule("GOOGLE_OAUTH_CLIENT_SECRET",
                         "\\b" + escaped(P::googleOAuthClientSecret) + tok + "{20,}" + after,
                         [](const TextFacts& f) { return f.contains(P::googleOAuthClientSecret); },
                         Marker::keepGroup));
    rules.push_back(rule("POSTHOG_KEY", "\\b" + escaped(P::postHog) + "[A-Za-z0-9_]{43,48}([^A-Za-z0-9_]|\\z)",
                         [](const TextFacts& f) { return f.contains(P::postHog); }, Marker::keepGroup));
    rules.push_back(rule("VERCEL_TOKEN", "\\b" + escaped(P::vercel) + tok + "{20,}" + after,
                         [](const TextFacts& f) { return f.contains(P::vercel); }, Marker::keepGroup));
    rules.push_back(rule("HUBSPOT_TOKEN",
                         "\\b" + escaped(P::hubSpot) +
                             "[a-z]{2}[0-9]-[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"
                             "([^0-9A-Fa-f-]|\\z)",
                         [](const TextFacts& f) { return f.contains(P::hubSpot); }, Marker::keepGroup));
    rules.push_back(rule("HUGGINGFACE_TOKEN", "\\b" + escaped(P::huggingFace) + "[A-Za-z0-9]{34}\\b",
                         [](const TextFacts& f) { return f.contains(P::huggingFace); }));
    rules.push_back(rule("GITHUB_TOKEN", "\\b" + anyOf(P::gitHub) + "[A-Za-z0-9]{36,40}\\b",
                         [](const TextFacts& f) { return f.containsAny(P::gitHub); }));
    rules.push_back(rule("CLOUDFLARE_TOKEN", "\\b" + escaped(P::cloudflare) + tok + "{40,}\\b",
                         [](const TextFacts& f) { return f.contains(P::cloudflare); }));
    rules.push_back(rule("SUPABASE_KEY", "\\b" + escaped(P::supabase) + anyOf(P::supabaseKinds) + tok + "{5,}",
                         [supabase = combinations(std::array{P::supabase}, P::supabaseKinds)](
                             const TextFacts& f) { return f.containsAny(supabase); }));
    rules.push_back(rule("SLACK_TOKEN", "\\b" + anyOf(P::slack) + "[A-Za-z0-9-]{10,}",
                         [](const TextFacts& f) { return f.containsAny(P::slack); }));
    rules.push_back(rule("DISCORD_TOKEN", R"(\b[A-Za-z0-9_-]{24}\.[A-Za-z0-9_-]{6}\.[A-Za-z0-9_-]{27})",
                         [](const TextFacts& f) { return f.count('.') >= 2 && f.longestTokenRun() >= 27; }));
    rules.push_back(rule("GITLAB_TOKEN", "\\b" + anyOf(P::gitLab) + tok + "{20,}",
                         [](const TextFacts& f) { return f.containsAny(P::gitLab); }));
    rules.push_back(rule("NPM_TOKEN", "\\b" + escaped(P::npm) + "[A-Za-z0-9]{36,}",
                         [](const TextFacts& f) { return f.contains(P::npm); }));
    rules.push_back(rule("PYPI_TOKEN", "\\b" + escaped(P::pyPI) + tok + "{50,}",
                         [](const TextFacts& f) { return f.contains(P::pyPI); }));
    rules.push_back(rule("DIGITALOCEAN_TOKEN", "\\b" + escaped(P::digitalOcean) + "[A-Za-z0-9]{64}",
                         [](const TextFacts& f) { return f.contains(P::digitalOcean); }));
    rules.push_back(rule("TELEGRAM_TOKEN", R"(\b\d{8,10}:[A-Za-z0-9_-]{35})",
                         [](const TextFacts& f) { return f.has(':') && f.longestDigitRun() >= 8; }));
    rules.push_back(rule("TWILIO_KEY", "\\b" + escaped(P::twilio) + "[A-Za-z0-9]{32}",
                         [](const TextFacts& f) { return f.contains(P::twilio); }));
    rules.push_back(rule("SENDGRID_KEY", "\\b" + escaped(P::sendGrid) + tok + "{22}\\." + tok + "{43}",
                         [](const TextFacts& f) { return f.contains(P::sendGrid); }));
    rules.push_back(rule("MAILCHIMP_KEY", "\\b[0-9a-fA-F]{32}" + escaped(P::mailchimpDataCentre) + "[0-9]{1,2}",
                         [](const TextFacts& f) { return f.contains(P::mailchimpDataCentre); }));
    rules.push_back(rule("AWS_KEY", "\\b" + escaped(P::awsAccessKey) + "[A-Z0-9]{16}\\b",
                         [](const TextFacts& f) { return f.contains(P::awsAccessKey); }));
    rules.push_back(rule(
        "AWS_SECRET", R"((?i)(?:aws_secret|secret_access_key|aws_secret_access_key)\s*[=:]\s*[A-Za-z0-9/+=]{40})",
        [](const TextFacts& f) { return f.has('_') && hasAssignment(f) && f.mayHoldCaseless("secret"); }));
    rules.push_back(rule(
        "AZURE_KEY",
        R"((?i)(?:azure|az)[_-]?(?:storage|account|key|secret|connection)[_-]?(?:key|string)?\s*[=:]\s*[A-Za-z0-9+/=]{40,})",
        [](const TextFacts& f) { return hasAssignment(f) && f.mayHoldCaseless("az"); }));
    rules.push_back(rule("GCP_KEY", escaped(P::serviceAccountPrivateKey) + R"(\s*:\s*")" + escaped(P::pemBegin),
                         [](const TextFacts& f) {
                             return f.contains(P::serviceAccountPrivateKey) && f.contains(P::pemBegin);
                         }));
    rules.push_back(rule("GCP_KEY", escaped(P::serviceAccountPrivateKeyId) + R"(\s*:\s*"[0-9a-f]{40}")",
                         [](const TextFacts& f) { return f.contains(P::serviceAccountPrivateKeyId); }));
    rules.push_back(rule("GITHUB_TOKEN", "\\b" + anyOf(P::gitHub) + "[A-Za-z0-9]{36,}",
                         [](const TextFacts& f) { return f.containsAny(P::gitHub); }));
    rules.push_back(rule("OPENAI_KEY",
                         "\\b" + escaped(P::openAI) + "(?:" + escaped(P::openAIProjectScope) + ")?" + tok + "{20,}",
                         [](const TextFacts& f) { return f.contains(P::openAI); }));
    rules.push_back(rule("ANTHROPIC_KEY", "\\b" + escaped(P::anthropic) + tok + "{20,}",
                         [](const TextFacts& f) { return f.contains(P::anthropic); }));
    rules.push_back(rule("API_KEY", R"(\b(?:api|key|token|secret|bearer)[-_][A-Za-z0-9_-]{20,})",
                         [labels = combinations(std::array<std::string_view, 5>{"api", "key", "token", "secret", "bearer"},
                                                std::array<std::string_view, 2>{"-", "_"})](
                             const TextFacts& f) { return f.containsAny(labels); }));
    rules.push_back(rule("AUTH_TOKEN", R"((?i)\b(?:authorization|bearer)\s*[:\s]\s*[A-Za-z0-9_-]{20,})",
                         [](const TextFacts& f) { return mayHoldAnyCaseless(f, {"authorization", "bearer"}); }));
    rules.push_back(rule(
        "ENV_SECRET", R"(\b[A-Z][A-Z0-9_]*(?:SECRET|TOKEN|KEY|PASSWORD|CREDENTIAL)[A-Z0-9_]*\s*=\s*[^\s,;]{8,})",
        [](const TextFacts& f) {
            return f.has('=') &&
                   f.containsAny(std::array<std::string_view, 5>{"SECRET", "TOKEN", "KEY", "PASSWORD", "CREDENTIAL"});
        }));
    rules.push_back(rule("IBAN", R"(\b[A-Z]{2}\d{2}[A-Z0-9]{4}\d{7}(?:[A-Z0-9]?){0,16}\b)",
                         [](const TextFacts& f) {
                             return f.longestDigitRun() >= 7 && f.digits() >= 9 && f.asciiUppercase() >= 2;
                         }));
    rules.push_back(rule(
        "SEED_PHRASE",
        R"((?i)\b(?:seed|recovery|mnemonic|backup)\s*(?:phrase|words?)?\s*[:\s]\s*(?:[a-z]+\s+){11,23}[a-z]+)",
        [](const TextFacts& f) { return mayHoldAnyCaseless(f, {"seed", "recovery", "mnemonic", "backup"}); }));
    rules.push_back(rule("BACKUP_CODE",
                         R"((?i)(?:backup|recovery|2fa|totp)\s*(?:code|key)s?\s*[:\s]\s*(?:[A-Z0-9]{4,8}[-\s]?){2,})",
                         [](const TextFacts& f) { return mayHoldAnyCaseless(f, {"backup", "recovery", "2fa", "totp"}); }));
    rules.push_back(rule(
        "PASSWORD_CONTEXT",
        R"((?i)(?:master\s+)?(?:password|passcode|passphrase|pin|secret\s*key|unlock\s*code|security\s*code)[\s]*[:=][\s]*\S+)",
        [](const TextFacts& f) {
            return hasAssignment(f) && mayHoldAnyCaseless(f, {"pass", "pin", "secret", "unlock", "security"});
        },
        Marker::password));
    rules.push_back(rule("PASSWORD_DOTS", R"([\u2022\u00B7\u25CF\u25CB\u25E6\u2981\u2043]{4,}|\.{8,}|\*{8,})",
                         [](const TextFacts& f) {
                             return f.contains("........") || f.contains("********") || f.containsAny(maskingBullets);
                         }));
    rules.push_back(rule("PASSWORD_FIELD",
                         R"((?i)(?:encryption|confirm|enter|your)\s+password\s*[A-Za-z0-9!@#$%^&*]{4,})",
                         [](const TextFacts& f) { return f.mayHoldCaseless("password"); }));
    return rules;
}

std::string redactWith(std::string_view text, bool skipImpossible) {
    if (text.empty()) return std::string();
    const std::vector<RedactionRule>& rules = redactionRules();
    std::optional<TextFacts> facts;
    if (skipImpossible) facts.emplace(text);
    const Platform::RegexSubject subject(text);

    // Selection: the rules that find something in the original text, in order.
    std::vector<const RedactionRule*> kept;
    for (const RedactionRule& candidate : rules) {
        if (facts && !candidate.mayMatch(*facts)) continue;
        bool found = true;
        try {
            found = candidate.regex.search(subject).has_value();
        } catch (const Platform::RegexError&) {
            // The engine gave up: count it as a match, so the rewriting below fails closed.
        }
        if (found) kept.push_back(&candidate);
    }
    // Addresses in the text lose the values of their secret parameters whatever the rules found.
    if (kept.empty()) return AddressSecrets::redact(text);

    // Rewriting: each kept rule replaces all of its matches in the text the previous rules left.
    std::string current(text);
    for (const RedactionRule* selected : kept) {
        try {
            current = selected->regex.replaceAll(current, selected->replacement);
        } catch (const Platform::RegexError&) {
            current = selected->marker;
        }
    }
    return AddressSecrets::redact(current);
}

}  // namespace

// ---- TextFacts ----

TextFacts::TextFacts(std::string_view text) : text_(text) {
    std::size_t digitRun = 0;
    std::size_t tokenRun = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        auto byte = static_cast<unsigned char>(text[offset]);
        bool digit = false;
        bool tokenCharacter = false;
        if (byte < 0x80) {
            ++counts_[byte];
            ++offset;
            digit = byte >= '0' && byte <= '9';
            tokenCharacter = digit || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' ||
                             byte == '-';
        } else {
            char32_t scalar = Platform::Text::nextScalar(text, offset);
            digit = u_charType(static_cast<UChar32>(scalar)) == U_DECIMAL_DIGIT_NUMBER;
            if (!foldsToAscii_ && foldsToAsciiLetter(scalar)) foldsToAscii_ = true;
        }
        if (digit) {
            ++digits_;
            longestDigitRun_ = std::max(longestDigitRun_, ++digitRun);
        } else {
            digitRun = 0;
        }
        tokenRun = tokenCharacter ? tokenRun + 1 : 0;
        longestTokenRun_ = std::max(longestTokenRun_, tokenRun);
    }
    for (char c = 'A'; c <= 'Z'; ++c) asciiUppercase_ += count(c);
}

bool TextFacts::containsAny(const std::vector<std::string>& literals) const {
    for (const std::string& literal : literals) {
        if (contains(literal)) return true;
    }
    return false;
}

bool TextFacts::mayHoldCaseless(std::string_view keyword) const {
    if (foldsToAscii_) return true;
    if (!lowered_) {
        std::string lowered(text_);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        lowered_ = std::move(lowered);
    }
    return lowered_->find(keyword) != std::string::npos;
}

bool foldsToAsciiLetter(char32_t scalar) {
    return scalar >= 0x80 && foldingToAsciiLetters().contains(static_cast<UChar32>(scalar));
}

// ---- Rules and redaction ----

const std::vector<RedactionRule>& redactionRules() {
    static const std::vector<RedactionRule> rules = buildRules();
    return rules;
}

std::string redact(std::string_view text) { return redactWith(text, true); }

std::string redactCheckingEveryRule(std::string_view text) { return redactWith(text, false); }

}  // namespace ruvuzavoreduvoz::Privacy
