#include "ruvuzavoreduvoz/Privacy/NativeIncognitoCache.hpp"

#include "Platform/BrowserScripting/BrowserScripting.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;

class ScriptedBrowsers : public Platform::BrowserScripting {
public:
    std::optional<std::vector<std::string>> run(std::string_view source) override {
        scripts.emplace_back(source);
        return answer;
    }
    std::optional<std::vector<std::string>> answer;
    std::vector<std::string> scripts;
};

TEST(NativeIncognitoCache, CachesAnswersForTwoSecondsAndFailuresForThirty) {
    auto browsers = std::make_shared<ScriptedBrowsers>();
    double now = 1000;
    NativeIncognitoCache cache(browsers, [&] { return now; });

    browsers->answer = std::vector<std::string>{"Secret Tab"};
    EXPECT_TRUE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    now += 1.9;
    EXPECT_FALSE(cache.isPrivate("com.google.Chrome", "Other Tab"));
    EXPECT_EQ(browsers->scripts.size(), 1u);  // answered from the cache
    now += 0.1;
    browsers->answer.reset();                  // the browser can no longer be asked
    EXPECT_FALSE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 2u);
    now += 29.9;
    browsers->answer = std::vector<std::string>{"Secret Tab"};
    EXPECT_FALSE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 2u);  // the failure still holds
    now += 0.1;
    EXPECT_TRUE(cache.isPrivate("com.google.Chrome", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 3u);

    // Each browser has its own entry; other applications are never asked.
    EXPECT_FALSE(cache.isPrivate("com.brave.Browser", "Nothing"));
    EXPECT_EQ(browsers->scripts.size(), 4u);
    EXPECT_NE(browsers->scripts.back().find("application \"Brave Browser\" is running"), std::string::npos);
    EXPECT_FALSE(cache.isPrivate("org.mozilla.firefox", "Secret Tab"));
    EXPECT_EQ(browsers->scripts.size(), 4u);
}

TEST(NativeIncognitoCache, SharedCacheReadsNotPrivate) {
    // Linux has no scripting service that answers: the window reads as not private.
    EXPECT_FALSE(NativeIncognitoCache::shared().isPrivate("com.google.Chrome", "Any"));
}

}  // namespace
