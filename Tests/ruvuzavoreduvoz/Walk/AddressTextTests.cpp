#include "ruvuzavoreduvoz/Walk/AddressText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

TEST(AddressTextTests, WebAddressesNeedAWebSchemeAndAHostWithALetterOrDigit) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://example.com/a", true},
        {"HTTP://EXAMPLE.COM", true},
        {"https://例子.测试/", true},
        {"https://127.0.0.1:8080/", true},
        {"https://-.-/", false},
        {"https:///path", false},
        {"file:///tmp/a", false},
        {"ftp://example.com/", false},
        {"example.com", false},
        {"https://exa mple.com", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AddressText::isWebAddress(text), expected);
    }
}

TEST(AddressTextTests, PasswordsLeaveTheUserInformationAndNothingElse) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://user:pw@host/x", "https://user@host/x"},
        {"HTTPS://User:p%40ss:more@Host:8443/a?b=c#d", "HTTPS://User@Host:8443/a?b=c#d"},
        {"https://user:@host/", "https://user@host/"},
        {"https://:pw@host/", "https://@host/"},
        {"//user:pw@host/x", "//user@host/x"},
        {"https://user@host/x", "https://user@host/x"},
        {"https://host/path:with@colon", "https://host/path:with@colon"},
        {"not a url user:pw@host", "not a url user:pw@host"},
        {"mailto:user:pw@host", "mailto:user:pw@host"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AddressText::withoutPassword(text), expected);
    }
    EXPECT_EQ(AddressText::withoutPasswordIfAny(std::nullopt), std::nullopt);
}

TEST(AddressTextTests, AKeptAddressLosesItsPasswordAndItsSecretParameters) {
    EXPECT_EQ(AddressText::kept("https://me:pw@example.com/r?token=abc&code=1&q=kept"),
              "https://me@example.com/r?token=REDACTED&code=REDACTED&q=kept");
    EXPECT_EQ(AddressText::keptIfAny(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
