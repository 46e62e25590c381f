#include "ruvuzavoreduvoz/Privacy/AddressSecrets.hpp"
#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include "Platform/Foundation/Url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ruvuzavoreduvoz::Privacy {
namespace {

TEST(AddressSecretsTests, SecretValuesAreReplacedAndEverythingElseStays) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://example.com/reset?token=abc&code=xyz&q=kept", "https://example.com/reset?token=REDACTED&code=REDACTED&q=kept"},
        {"https://example.com/cb?state=s1&Access_Token=a&ID-TOKEN=b&refreshToken=c#top",
         "https://example.com/cb?state=REDACTED&Access_Token=REDACTED&ID-TOKEN=REDACTED&refreshToken=REDACTED#top"},
        // An implicit grant hands its tokens over in the fragment.
        {"https://app.example.com/#access_token=a.b.c&token_type=bearer",
         "https://app.example.com/#access_token=REDACTED&token_type=bearer"},
        {"https://x.example/?access%5Ftoken=a&magic_login_token=b&csrf-token=c&client_secret=d&PHPSESSID=e",
         "https://x.example/?access%5Ftoken=REDACTED&magic_login_token=REDACTED&csrf-token=REDACTED&client_secret=REDACTED&PHPSESSID=REDACTED"},
        {"https://s3.example.com/o?X-Amz-Signature=f00&sig=1&key=2&otp=3&sid=4&jwt=5&apikey=6&passwd=7",
         "https://s3.example.com/o?X-Amz-Signature=REDACTED&sig=REDACTED&key=REDACTED&otp=REDACTED&sid=REDACTED&jwt=REDACTED&apikey=REDACTED&passwd=REDACTED"},
        // Names the site parsers read, look-alikes and empty values stay.
        {"https://www.youtube.com/watch?v=abc&t=30&si=x&q=code&keyword=token&source=a&id=1&episode=2",
         "https://www.youtube.com/watch?v=abc&t=30&si=x&q=code&keyword=token&source=a&id=1&episode=2"},
        {"https://example.com/?token=&code&codes=1&tokens=2&monkey=3", "https://example.com/?token=&code&codes=1&tokens=2&monkey=3"},
        {"https://example.com/token=abc/code=1", "https://example.com/token=abc/code=1"},
        // Addresses in free text, ended by white space, quotes or angle brackets.
        {"Open <https://e.example/login?token=abc> or \"https://e.example/?code=1\" now",
         "Open <https://e.example/login?token=REDACTED> or \"https://e.example/?code=REDACTED\" now"},
        {"no address here & code=1", "no address here & code=1"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string once = AddressSecrets::redact(text);
        EXPECT_EQ(once, expected);
        EXPECT_EQ(AddressSecrets::redact(once), once);  // the marker itself is kept as it is
        if (Platform::Url::parse(text)) {
            EXPECT_TRUE(Platform::Url::parse(once));
        }
    }
}

TEST(AddressSecretsTests, RedactionRewritesSecretParametersAfterTheRules) {
    EXPECT_EQ(redact("see https://example.com/?token=abc&q=kept"), "see https://example.com/?token=REDACTED&q=kept");
    // A rule's marker in a secret value is replaced by the one address marker as well.
    EXPECT_EQ(redact("https://example.com/?code=me@example.com&q=1"), "https://example.com/?code=REDACTED&q=1");
    EXPECT_EQ(redact("https://example.com/?q=me@example.com"), "https://example.com/?q=[EMAIL]");
}

}  // namespace
}  // namespace ruvuzavoreduvoz::Privacy
