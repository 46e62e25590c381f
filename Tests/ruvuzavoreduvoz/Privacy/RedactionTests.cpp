#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"
#include "ruvuzavoreduvoz/Privacy/RedactionRules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvuzavoreduvoz::Privacy {
namespace {

// `count` characters cycled from `alphabet`, for tokens of an exact length.
std::string chars(std::size_t count, std::string_view alphabet = "aZ3kQ9xR7mW2pL5tY8nB4vC6") {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(alphabet[i % alphabet.size()]);
    return out;
}
const std::string_view hex = "a1b2c3d4e5f60789";
const std::string_view tokenAlphabet = "aZ3k-Q9x_R7mW2pL5tY8nB";

std::vector<std::string_view> ruleNames() {
    std::vector<std::string_view> names;
    for (const RedactionRule& rule : redactionRules()) names.push_back(rule.name);
    return names;
}

TEST(RedactionRules, FiftyOneRulesInOrderWithCredentialAddressesBeforeEmail) {
    const std::vector<std::string_view> expected = {
        "CREDIT_CARD", "SSN", "CONNECTION_STRING", "URL_WITH_CREDENTIALS", "EMAIL", "PHONE", "IP_ADDRESS",
        "JWT_TOKEN", "PRIVATE_KEY", "PRIVATE_KEY", "STRIPE_KEY", "ANTHROPIC_KEY", "OPENAI_KEY",
        "GOOGLE_API_KEY", "ELEVENLABS_KEY", "GOOGLE_OAUTH_TOKEN", "GOOGLE_OAUTH_CLIENT_SECRET", "POSTHOG_KEY",
        "VERCEL_TOKEN", "HUBSPOT_TOKEN", "HUGGINGFACE_TOKEN", "GITHUB_TOKEN", "CLOUDFLARE_TOKEN", "SUPABASE_KEY",
        "SLACK_TOKEN", "DISCORD_TOKEN", "GITLAB_TOKEN", "NPM_TOKEN", "PYPI_TOKEN", "DIGITALOCEAN_TOKEN",
        "TELEGRAM_TOKEN", "TWILIO_KEY", "SENDGRID_KEY", "MAILCHIMP_KEY", "AWS_KEY", "AWS_SECRET", "AZURE_KEY",
        "GCP_KEY", "GCP_KEY", "GITHUB_TOKEN", "OPENAI_KEY", "ANTHROPIC_KEY", "API_KEY", "AUTH_TOKEN",
        "ENV_SECRET", "IBAN", "SEED_PHRASE", "BACKUP_CODE", "PASSWORD_CONTEXT", "PASSWORD_DOTS",
        "PASSWORD_FIELD"};
    EXPECT_EQ(ruleNames(), expected);

    for (const RedactionRule& rule : redactionRules()) {
        std::string marker = rule.name == "PASSWORD_CONTEXT" ? "[PASSWORD]" : "[" + std::string(rule.name) + "]";
        EXPECT_EQ(rule.marker, marker);
        bool keepsFollowingCharacter =
            rule.name == "ELEVENLABS_KEY" || rule.name == "GOOGLE_OAUTH_TOKEN" ||
            rule.name == "GOOGLE_OAUTH_CLIENT_SECRET" || rule.name == "POSTHOG_KEY" || rule.name == "VERCEL_TOKEN" ||
            rule.name == "HUBSPOT_TOKEN";
        EXPECT_EQ(rule.replacement, keepsFollowingCharacter ? marker + "$1" : marker) << rule.name;
        EXPECT_EQ(rule.regex.groupCount(), keepsFollowingCharacter ? 1u : 0u) << rule.name;
    }
}

// One positive and one near-miss vector for every rule. The rule's own expression finds the
// positive vector and not the near miss; `redact` turns the positive into `redacted` and leaves
// the near miss as it is.
struct RuleVector {
    std::size_t rule;  // index in rule order
    std::string positive;
    std::string redacted;
    std::string nearMiss;
};

std::vector<RuleVector> ruleVectors() {
    const std::string uuid = "3f2b8c1e-9d4a-4e7b-a6c5-0f1e2d3c4b5a";
    const std::vector<std::string> twelveWords = {"abandon", "ability", "able",   "about",  "above",  "absent",
                                                  "absorb",  "abstract", "absurd", "abuse", "access", "accident"};
    std::string twelve;
    std::string eleven;
    for (std::size_t i = 0; i < twelveWords.size(); ++i) {
        twelve += (i ? " " : "") + twelveWords[i];
        if (i < 11) eleven += (i ? " " : "") + twelveWords[i];
    }
    return {
        {0, "card 4111 1111 1111 1111", "card [CREDIT_CARD]", "card 4111 1111 1111 111"},
        {1, "SSN 123-45-6789", "SSN [SSN]", "SSN 123-456-789"},
        {2, "postgres://admin:s3cret@db.example.com:5432/app", "[CONNECTION_STRING]", "postgres://db.example.com/app"},
        {3, "see https://alice:pa55@files.example.org/x", "see [URL_WITH_CREDENTIALS]",
         "see https://files.example.org/x?user=alice"},
        {4, "Mail jane.doe@example.com today", "Mail [EMAIL] today", "Mail jane.doe@localhost today"},
        {5, "Call +1 415-555-2671 now", "Call [PHONE] now", "Call 415-555-267 now"},
        {6, "host 10.0.0.1", "host [IP_ADDRESS]", "version 10.0.256.1"},
        {7, "token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abc_DEF-123", "token [JWT_TOKEN]", "token eyJhbGciOi.x.y"},
        {8, "-----BEGIN RSA PRIVATE KEY-----\nMIIEow", "[PRIVATE_KEY]\nMIIEow", "-----BEGIN PUBLIC KEY-----"},
        {9, "-----BEGIN SHARED SECRET-----", "[PRIVATE_KEY]", "-----BEGIN SECRETS FILE-----"},
        {10, "sk_live_" + chars(24), "[STRIPE_KEY]", "sk_prod_" + chars(24)},
        {11, "sk-ant-api03-" + chars(45, tokenAlphabet), "[ANTHROPIC_KEY]", "sk-ant-api03-short"},
        {12, "key sk-proj-" + chars(48, tokenAlphabet) + " here", "key [OPENAI_KEY] here", "sk-" + chars(15)},
        {13, "AIza" + chars(35, tokenAlphabet), "[GOOGLE_API_KEY]", "AIza" + chars(34, tokenAlphabet)},
        {14, "key sk_" + chars(48, hex) + ", done", "key [ELEVENLABS_KEY], done", "key sk_" + chars(47, hex) + ", done"},
        {15, "AQ." + chars(50, tokenAlphabet) + " end", "[GOOGLE_OAUTH_TOKEN] end", "AQ." + chars(30, tokenAlphabet)},
        {16, "(GOCSPX-" + chars(28, tokenAlphabet) + ")", "([GOOGLE_OAUTH_CLIENT_SECRET])", "GOCSPX-" + chars(10)},
        {17, "phx_" + chars(43) + " ok", "[POSTHOG_KEY] ok", "phx_" + chars(42) + " ok"},
        {18, "vcp_" + chars(24, tokenAlphabet) + "\nnext", "[VERCEL_TOKEN]\nnext", "vcp_" + chars(19)},
        {19, "pat-na1-" + uuid + " x", "[HUBSPOT_TOKEN] x", "pat-na-" + uuid + " x"},
        {20, "hf_" + chars(34), "[HUGGINGFACE_TOKEN]", "hf_" + chars(33)},
        {21, "ghp_" + chars(36), "[GITHUB_TOKEN]", "ghx_" + chars(36)},
        {22, "v1.0-" + chars(24, hex) + "-" + chars(40, hex), "[CLOUDFLARE_TOKEN]", "v1.1-" + chars(24, hex) + "-" + chars(40, hex)},
        {23, "sb_secret_" + chars(10), "[SUPABASE_KEY]", "sb_private_" + chars(10)},
        {24, "xoxb-1234567890-abcdefghij", "[SLACK_TOKEN]", "xoxz-1234567890-abcdefghij"},
        {25, chars(24, tokenAlphabet) + "." + chars(6) + "." + chars(27, tokenAlphabet), "[DISCORD_TOKEN]",
         chars(23, tokenAlphabet) + "." + chars(6) + "." + chars(27, tokenAlphabet)},
        {26, "glpat-" + chars(20, tokenAlphabet), "[GITLAB_TOKEN]", "glpat-" + chars(19, tokenAlphabet)},
        {27, "npm_" + chars(36), "[NPM_TOKEN]", "npm_" + chars(35)},
        {28, "pypi-" + chars(60, tokenAlphabet), "[PYPI_TOKEN]", "pypi-" + chars(49, tokenAlphabet)},
        {29, "dop_v1_" + chars(64, hex), "[DIGITALOCEAN_TOKEN]", "dop_v2_" + chars(64, hex)},
        {30, "bot 123456789:" + chars(35, tokenAlphabet), "bot [TELEGRAM_TOKEN]", "bot 1234567:" + chars(35, tokenAlphabet)},
        {31, "SK" + chars(32), "[TWILIO_KEY]", "SK" + chars(31)},
        {32, "SG." + chars(22, tokenAlphabet) + "." + chars(43, tokenAlphabet), "[SENDGRID_KEY]",
         "SG." + chars(21, tokenAlphabet) + "." + chars(43, tokenAlphabet)},
        {33, chars(32, hex) + "-us21", "[MAILCHIMP_KEY]", chars(32, hex) + "-eu21"},
        {34, "AKIAIOSFODNN7EXAMPLE", "[AWS_KEY]", "AKIAIOSFODNN7EXAMPL"},
        {35, "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "[AWS_SECRET]",
         "aws_secret_access_key = wJalrXUtnFEMI"},
        {36, "AZURE_STORAGE_KEY=" + chars(44), "[AZURE_KEY]", "azure storage key: " + chars(44)},
        // Cut off after the begin boundary: the PEM rules find no whole boundary line.
        {37, "{\"private_key\": \"-----BEGIN ENCRYPTED PRIV", "{[GCP_KEY] ENCRYPTED PRIV", "{\"private_key\": \"MIIEvQ\""},
        {38, "\"private_key_id\": \"" + chars(40, hex) + "\"", "[GCP_KEY]", "\"private_key_id\": \"" + chars(39, hex) + "\""},
        {39, "ghp_" + chars(41), "[GITHUB_TOKEN]", "ghp_" + chars(35)},
        {40, "sk-" + chars(25, tokenAlphabet), "[OPENAI_KEY]", "sk-" + chars(19)},
        // Every text this rule finds, the OPENAI_KEY rule before it finds too and rewrites first.
        {41, "sk-ant-" + chars(25, tokenAlphabet), "[OPENAI_KEY]", "sk-ant-" + chars(12)},
        {42, "api_" + chars(24), "[API_KEY]", "API_" + chars(24)},
        {43, "Authorization: Bearer " + chars(30, tokenAlphabet), "Authorization: [AUTH_TOKEN]", "Bearer " + chars(19)},
        {44, "GITHUB_TOKEN=abcdefgh12", "[ENV_SECRET]", "GITHUB_TOKEN=abc"},
        {45, "IBAN DE89370400440532013000", "IBAN [IBAN]", "IBAN de89370400440532013000"},
        {46, "Recovery phrase: " + twelve, "[SEED_PHRASE]", "Recovery phrase: " + eleven},
        {47, "Backup codes: ABCD-1234 EFGH-5678", "[BACKUP_CODE]", "Backup codes: none"},
        {48, "password: hunter2", "[PASSWORD]", "password reset link"},
        {49, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", "[PASSWORD_DOTS]", "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"},
        {50, "Enter password hunter22", "[PASSWORD_FIELD]", "Enter password"},
    };
}

TEST(Redaction, EveryRuleHasAPositiveAndANearMissVector) {
    const auto& rules = redactionRules();
    const auto vectors = ruleVectors();
    std::vector<bool> covered(rules.size(), false);
    for (const RuleVector& vector : vectors) {
        ASSERT_LT(vector.rule, rules.size());
        covered[vector.rule] = true;
        const RedactionRule& rule = rules[vector.rule];
        SCOPED_TRACE(std::to_string(vector.rule) + " " + std::string(rule.name));
        EXPECT_TRUE(rule.regex.isFound(vector.positive)) << vector.positive;
        EXPECT_FALSE(rule.regex.isFound(vector.nearMiss)) << vector.nearMiss;
        EXPECT_EQ(redact(vector.positive), vector.redacted);
        EXPECT_EQ(redact(vector.nearMiss), vector.nearMiss);
    }
    for (std::size_t i = 0; i < covered.size(); ++i) EXPECT_TRUE(covered[i]) << "no vector for rule " << i;
}

TEST(Redaction, KnownTexts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Call +1 415-555-2671 now", "Call [PHONE] now"},
        {"card 4111 1111 1111 1111", "card [CREDIT_CARD]"},
        {"card 4111-1111-1111-1111 expires", "card [CREDIT_CARD] expires"},
        {"password: hunter2", "[PASSWORD]"},
        {"Master Password = correct horse", "[PASSWORD] horse"},
        {"pin=1234 and host 10.0.0.1", "[PASSWORD] and host [IP_ADDRESS]"},
        {"SSN 123-45-6789", "SSN [SSN]"},
        {"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", "[PASSWORD_DOTS]"},
        {"Loading........", "Loading[PASSWORD_DOTS]"},
        {"(415) 555-2671", "[PHONE]"},
        {"Downloads", "Downloads"},
        {"\xE6\x89\x93\xE5\xBC\x80\xE6\x96\x87\xE4\xBB\xB6", "\xE6\x89\x93\xE5\xBC\x80\xE6\x96\x87\xE4\xBB\xB6"},
        // The credential addresses are taken whole, whatever the password holds.
        {"postgres://admin:s3cret@db.example.com:5432/app", "[CONNECTION_STRING]"},
        {"postgres://admin:p!ss@db.example.com/app", "[CONNECTION_STRING]"},
        {"MongoDB+srv://u:p@cluster0.example.net/db", "[CONNECTION_STRING]"},
        {"ftp://bob:p!ss@files.example.org/x and more", "[URL_WITH_CREDENTIALS] and more"},
        // Two rules with the same name leave the same marker.
        {"-----BEGIN PRIVATE KEY----- -----BEGIN OPENSSH SECRET-----", "[PRIVATE_KEY] [PRIVATE_KEY]"},
        // A key-file member with a whole boundary line: the PEM rule comes first.
        {"\"private_key\": \"-----BEGIN PRIVATE KEY-----\\nMIIE\"", "\"private_key\": \"[PRIVATE_KEY]\\nMIIE\""},
        {"ghp_" + chars(41), "[GITHUB_TOKEN]"},
        {"a@b.co and c@d.org", "[EMAIL] and [EMAIL]"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(redact(text), expected) << text;
}

TEST(Redaction, KeepGroupRulesGiveTheFollowingCharacterBack) {
    const std::string key = "sk_" + chars(48, hex);
    EXPECT_EQ(redact(key + ","), "[ELEVENLABS_KEY],");
    EXPECT_EQ(redact("key " + key), "key [ELEVENLABS_KEY]");
    EXPECT_EQ(redact(key), "[ELEVENLABS_KEY]");
    EXPECT_EQ(redact(key + "\n" + key + ";"), "[ELEVENLABS_KEY]\n[ELEVENLABS_KEY];");
    EXPECT_EQ(redact("pat-eu1-3F2B8C1E-9D4A-4E7B-A6C5-0F1E2D3C4B5A"), "[HUBSPOT_TOKEN]");
    EXPECT_EQ(redact("vcp_" + chars(30) + "!"), "[VERCEL_TOKEN]!");
}

TEST(Redaction, ARuleThatFoundNothingInTheInputIsNotAppliedAfterAnEarlierRewrite) {
    // The value is too short for ENV_SECRET until IP_ADDRESS has written its marker there.
    const std::string text = "MY_SECRET=1.2.3.4";
    const std::string expected = "MY_SECRET=[IP_ADDRESS]";
    EXPECT_EQ(redact(text), expected);

    const auto& rules = redactionRules();
    auto environment = std::find_if(rules.begin(), rules.end(),
                                    [](const RedactionRule& rule) { return rule.name == "ENV_SECRET"; });
    ASSERT_NE(environment, rules.end());
    EXPECT_FALSE(environment->regex.isFound(text));
    EXPECT_TRUE(environment->regex.isFound(expected));
}

TEST(Redaction, TextsWithoutMatchesComeBackUnchanged) {
    for (std::string text : {std::string(), std::string("Open Recent Files"), std::string("Today at 10:30"),
                             std::string("3 new messages from the team channel"), std::string("pass the salt, please"),
                             std::string("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")}) {
        EXPECT_EQ(redact(text), text);
    }
}

TEST(Redaction, CaselessRulesMatchCharactersThatFoldToAsciiLetters) {
    // "ſ" (U+017F) folds to "s", the Kelvin sign (U+212A) to "k", "ß" to "ss": the caseless rules
    // match them, so the quick tests must not skip those rules.
    EXPECT_TRUE(foldsToAsciiLetter(U'\u017F'));
    EXPECT_TRUE(foldsToAsciiLetter(U'\u212A'));
    EXPECT_TRUE(foldsToAsciiLetter(U'\u00DF'));
    EXPECT_TRUE(foldsToAsciiLetter(U'\uFB01'));
    EXPECT_TRUE(foldsToAsciiLetter(U'\u0130'));
    EXPECT_FALSE(foldsToAsciiLetter(U'\u00E9'));
    EXPECT_FALSE(foldsToAsciiLetter(U'\u0131'));
    EXPECT_FALSE(foldsToAsciiLetter(U'\uFF21'));

    EXPECT_EQ(redact("aws_\xC5\xBF" "ecret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"), "[AWS_SECRET]");
    EXPECT_EQ(redact("\xE2\x84\xAA" "ey: " + chars(44)), "\xE2\x84\xAA" "ey: " + chars(44));
    EXPECT_EQ(redact("az\xE2\x84\xAA" "ey=" + chars(44)), "[AZURE_KEY]");
    EXPECT_EQ(redact("pa\xC3\x9Fword: hunter2"), "[PASSWORD]");
}

TEST(Redaction, WhenTheEngineGivesUpOnARuleTheTextIsReplacedWhole) {
    // Two megabytes of backup codes pass the engine's backtracking limit.
    std::string text = "backup code: ";
    for (int i = 0; i < 400'000; ++i) text += "ABCD ";
    text += "!!!";
    const auto& rules = redactionRules();
    auto backupCode = std::find_if(rules.begin(), rules.end(),
                                   [](const RedactionRule& rule) { return rule.name == "BACKUP_CODE"; });
    ASSERT_NE(backupCode, rules.end());
    EXPECT_THROW(backupCode->regex.search(text), Platform::RegexError);

    EXPECT_EQ(redact(text), "[BACKUP_CODE]");
    // A text the engine can finish keeps what follows the codes.
    EXPECT_EQ(redact("backup code: ABCD EFGH !!!"), "[BACKUP_CODE]!!!");
}

TEST(Redaction, DigitsOfEveryScriptCount) {
    // ICU's \d takes the decimal digits of every script.
    const std::string arabicIndic = "\xD9\xA4\xD9\xA1\xD9\xA1\xD9\xA1";  // ٤١١١
    EXPECT_EQ(redact("card " + arabicIndic + " " + arabicIndic + " " + arabicIndic + " " + arabicIndic),
              "card [CREDIT_CARD]");
}

// The quick tests that skip rules only state what every match needs: with or without them the
// result is the same. Checked on the vectors, on variants of them and on random mixtures of the
// pieces the rules look for.
TEST(Redaction, SkippingRulesNeverChangesAResult) {
    std::vector<std::string> texts;
    for (const RuleVector& vector : ruleVectors()) {
        texts.push_back(vector.positive);
        texts.push_back(vector.nearMiss);
    }
    const std::vector<std::string> variants = {"\xC5\xBF", "\xE2\x84\xAA", "\xC3\x9F", "\xEF\xAC\x81", "\xC4\xB0",
                                               "\xC2\xA0", "\xD9\xA3", "\xEF\xBC\x91", "\xE2\x80\xA2"};
    const std::size_t base = texts.size();
    for (std::size_t i = 0; i < base; ++i) {
        std::string upper = texts[i];
        std::string lower = texts[i];
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        texts.push_back(upper);
        texts.push_back(lower);
        const std::string& variant = variants[i % variants.size()];
        std::string spliced = texts[i];
        spliced.insert(spliced.size() / 2, variant);
        texts.push_back(spliced);
    }

    const std::vector<std::string> pieces = {
        "sk-", "sk_", "sk-ant-", "api03-", "ghp_", "AKIA", "AQ.", "eyJ", "-----BEGIN ", "PRIVATE KEY-----", "://",
        "@", ".", ":", "=", " ", "-", "_", "1234", "5678", "415", "(", ")", "+1", "10.0.0.1", "password", "PIN",
        "secret", "key", "token", "Bearer ", "azure", "backup", "recovery", "seed", "phrase", "code", "words",
        "Enter", "\xE2\x80\xA2", "........", "********", "abcdef0123456789", "ZZ12", "Xy", "\xC5\xBF",
        "\xE2\x84\xAA", "\xC3\x9F", "\xD9\xA4", "\xE6\x96\x87", "\n", "\"private_key\"", "xoxb-", "glpat-", "pat-na1-"};
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(state >> 33);
    };
    for (int i = 0; i < 1500; ++i) {
        std::string text;
        std::size_t count = 1 + next() % 24;
        for (std::size_t j = 0; j < count; ++j) text += pieces[next() % pieces.size()];
        texts.push_back(text);
    }

    for (const std::string& text : texts) EXPECT_EQ(redact(text), redactCheckingEveryRule(text)) << text;
}

}  // namespace
}  // namespace ruvuzavoreduvoz::Privacy
