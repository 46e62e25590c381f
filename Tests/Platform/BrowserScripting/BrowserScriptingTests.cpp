#include "Platform/BrowserScripting/BrowserScripting.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using Platform::BrowserScripting;

namespace {

class RecordingScripting : public BrowserScripting {
public:
    std::optional<std::vector<std::string>> run(std::string_view source) override {
        scripts.emplace_back(source);
        return answer;
    }
    std::optional<std::vector<std::string>> answer;
    std::vector<std::string> scripts;
};

}  // namespace

TEST(BrowserScripting, ScriptTextAndBrowserTable) {
    const std::string script = BrowserScripting::privateWindowsScript("Google Chrome");
    EXPECT_TRUE(script.starts_with("if application \"Google Chrome\" is running then\n"
                                   "    tell application \"Google Chrome\"\n"));
    EXPECT_NE(script.find("                if mode of w is \"incognito\" then set is_private to true\n"),
              std::string::npos);
    EXPECT_TRUE(script.ends_with("        return private_titles\n    end tell\nend if"));
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 17);
    EXPECT_EQ(BrowserScripting::browserName("com.microsoft.edgemac"), "Microsoft Edge");
    EXPECT_EQ(BrowserScripting::browserName("com.google.chrome"), std::nullopt);
}

TEST(BrowserScripting, PrivateWindowTitlesAsksOnlyKnownBrowsers) {
    RecordingScripting scripting;
    scripting.answer = std::vector<std::string>{"Secret Tab"};
    EXPECT_EQ(scripting.privateWindowTitles("com.brave.Browser"), scripting.answer);
    ASSERT_EQ(scripting.scripts.size(), 1u);
    EXPECT_EQ(scripting.scripts[0], BrowserScripting::privateWindowsScript("Brave Browser"));

    EXPECT_EQ(scripting.privateWindowTitles("org.mozilla.firefox"), std::nullopt);
    EXPECT_EQ(scripting.scripts.size(), 1u);  // never asked

    scripting.answer.reset();  // the script fails
    EXPECT_EQ(scripting.privateWindowTitles("com.google.Chrome"), std::nullopt);
    // Linux has no scripting service that answers.
    EXPECT_EQ(Platform::systemBrowserScripting()->privateWindowTitles("com.google.Chrome"), std::nullopt);
}
