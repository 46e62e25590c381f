#pragma once

// The literal fragments that the redaction rules look for at the start of a secret: each vendor's
// published token prefix, and the fixed markers of the standard formats (JSON Web Tokens, PEM
// blocks, service-account key files).
//
// This is the one reviewed list. Every prefix comes from the format its issuer documents for its
// tokens (developer documentation, changelogs that announced prefixed tokens, and the formats the
// issuers registered for public secret scanning). Each one is pinned by a positive and a near-miss
// vector in the redaction tests.
//
// Changing an entry changes what is stored: texts already redacted keep the old result, and a text
// redacted before and after the change is stored in two forms. Change an entry only with its
// vectors, and only when the issuer's format has changed.
//
// Every prefix here includes its separator (the "_", "-" or "." that follows it), so that the
// same literal serves the pattern and the quick test that skips a rule whose prefix is absent.

#include <array>
#include <string_view>

namespace ruvuzavoreduvoz::Privacy::SecretPrefixes {

// ---- Standard formats ----

// JSON Web Token: the base64url encoding of any text that starts with '{', '"' and a letter
// begins with these three characters.
inline constexpr std::string_view jsonWebToken = "eyJ";

// The opening characters of the PEM encapsulation boundary that begins a block (RFC 7468); a
// space and the block's label follow.
inline constexpr std::string_view pemBegin = "-----BEGIN";
// The closing dashes of a PEM boundary line.
inline constexpr std::string_view pemDashes = "-----";

// The member names of a service-account key file (JSON), quotes included.
inline constexpr std::string_view serviceAccountPrivateKey = "\"private_key\"";
inline constexpr std::string_view serviceAccountPrivateKeyId = "\"private_key_id\"";

// ---- Vendor token prefixes, by rule name ----

// STRIPE_KEY: secret, publishable and restricted keys, each in live and test mode, and webhook
// signing secrets.
inline constexpr std::array<std::string_view, 7> stripe = {
    "sk_live_", "sk_test_", "pk_live_", "pk_test_", "rk_live_", "rk_test_", "whsec_"};

// ANTHROPIC_KEY: the key prefix, then the kind: API keys and administration keys, each followed
// by a two-digit version.
inline constexpr std::string_view anthropic = "sk-ant-";
inline constexpr std::array<std::string_view, 2> anthropicKinds = {"api", "admin"};

// OPENAI_KEY: the key prefix, and the optional scopes of project keys and service-account keys.
inline constexpr std::string_view openAI = "sk-";
inline constexpr std::string_view openAIProjectScope = "proj-";
inline constexpr std::string_view openAIServiceAccountScope = "svcacct-";

// GOOGLE_API_KEY: API keys.
inline constexpr std::string_view googleAPIKey = "AIza";

// ELEVENLABS_KEY: API keys (then 48 lowercase hexadecimal digits).
inline constexpr std::string_view elevenLabs = "sk_";

// GOOGLE_OAUTH_TOKEN: the two-capital-letter form of the issuer's bearer tokens.
inline constexpr std::string_view googleOAuthToken = "AQ.";

// GOOGLE_OAUTH_CLIENT_SECRET: OAuth client secrets.
inline constexpr std::string_view googleOAuthClientSecret = "GOCSPX-";

// POSTHOG_KEY: personal API keys (the secret kind; project keys are public by design).
inline constexpr std::string_view postHog = "phx_";

// VERCEL_TOKEN: personal access tokens.
inline constexpr std::string_view vercel = "vcp_";

// HUBSPOT_TOKEN: private-app access tokens (then a region code such as "na1", and a UUID).
inline constexpr std::string_view hubSpot = "pat-";

// HUGGINGFACE_TOKEN: user access tokens.
inline constexpr std::string_view huggingFace = "hf_";

// GITHUB_TOKEN: personal access, OAuth, user-to-server, server-to-server and refresh tokens.
inline constexpr std::array<std::string_view, 5> gitHub = {"ghp_", "gho_", "ghu_", "ghs_", "ghr_"};

// CLOUDFLARE_TOKEN: the versioned prefix of origin certificate-authority keys.
inline constexpr std::string_view cloudflare = "v1.0-";

// SUPABASE_KEY: the key prefix, then the kind: publishable keys and secret keys.
inline constexpr std::string_view supabase = "sb_";
inline constexpr std::array<std::string_view, 2> supabaseKinds = {"publishable_", "secret_"};

// SLACK_TOKEN: bot, workspace-app, user, refresh and legacy session tokens, and app-level tokens.
inline constexpr std::array<std::string_view, 6> slack = {"xoxb-", "xoxa-", "xoxp-",
                                                          "xoxr-", "xoxs-", "xapp-"};

// GITLAB_TOKEN: personal (also project and group) access tokens, pipeline trigger tokens, OAuth
// application secrets and SCIM access tokens.
inline constexpr std::array<std::string_view, 4> gitLab = {"glpat-", "glptt-", "gloas-", "glsoat-"};

// NPM_TOKEN: the package registry's access tokens.
inline constexpr std::string_view npm = "npm_";

// PYPI_TOKEN: the package index's API tokens.
inline constexpr std::string_view pyPI = "pypi-";

// DIGITALOCEAN_TOKEN: personal access tokens, version 1.
inline constexpr std::string_view digitalOcean = "dop_v1_";

// TWILIO_KEY: API key identifiers.
inline constexpr std::string_view twilio = "SK";

// SENDGRID_KEY: API keys.
inline constexpr std::string_view sendGrid = "SG.";

// MAILCHIMP_KEY: the data-centre code after the key's hyphen (then one or two digits).
inline constexpr std::string_view mailchimpDataCentre = "-us";

// AWS_KEY: long-term access key identifiers.
inline constexpr std::string_view awsAccessKey = "AKIA";

}  // namespace ruvuzavoreduvoz::Privacy::SecretPrefixes
