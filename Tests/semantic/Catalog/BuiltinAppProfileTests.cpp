#include "semantic/Catalog/BuiltinAppProfile.hpp"
#include "semantic/Catalog/CatalogHosts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace semantic {
namespace {

AppIdentity withAppID(std::string appID) {
    AppIdentity app;
    app.appID = std::move(appID);
    app.displayName = "App";
    return app;
}

AppIdentity withExecutable(std::string executable) {
    AppIdentity app;
    app.executable = std::move(executable);
    app.displayName = "App";
    return app;
}

AppIdentity inBrowser(std::string url) {
    AppIdentity app;
    app.appID = "com.google.Chrome";
    app.displayName = "Google Chrome";
    app.browserURL = std::move(url);
    return app;
}

std::optional<std::string> profileID(AppFamily family, const AppIdentity& app) {
    auto found = profile(family, app);
    return found ? std::optional(found->id) : std::nullopt;
}

TEST(AppCatalog, FamilyRawTexts) {
    EXPECT_EQ(appFamilyFromRaw("mail"), AppFamily::mail);
    EXPECT_EQ(appFamilyFromRaw("Mail"), std::nullopt);
    EXPECT_EQ(appFamilyFromRaw("terminal"), AppFamily::terminal);
    EXPECT_EQ(rawValue(AppFamily::calendar), "calendar");
    EXPECT_LT(AppFamily::conversation, AppFamily::terminal);
}

TEST(AppCatalog, HoldsSixtyProfilesInTableOrder) {
    const auto& catalog = builtinAppProfiles();
    ASSERT_EQ(catalog.size(), 60u);
    EXPECT_EQ(catalog.front().id, "antigravity");
    EXPECT_EQ(catalog[29].id, "microsoftoutlook");
    EXPECT_EQ(catalog.back().id, "zed");
    std::set<std::string> ids;
    std::size_t patterns = 0;
    for (const auto& entry : catalog) {
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        EXPECT_FALSE(entry.families.empty()) << entry.id;
        for (char c : entry.id) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << entry.id;
        for (const auto& text : entry.urlPatterns) EXPECT_EQ(text.front(), '^') << entry.id;
        patterns += entry.urlPatterns.size();
    }
    EXPECT_EQ(patterns, 34u);
    EXPECT_EQ(catalog[33].urlPatterns.size(), 5u);  // microsoftwordweb
    EXPECT_EQ(catalog[19].appIDs, std::vector<std::string>{std::string(CatalogHosts::ghosttyAppID)});
}

TEST(AppCatalog, MatchesByAppIDExecutableOrAddress) {
    const auto& catalog = builtinAppProfiles();
    auto entry = [&](std::string_view id) {
        for (const auto& candidate : catalog)
            if (candidate.id == id) return candidate;
        ADD_FAILURE() << id;
        return BuiltinAppProfile{};
    };
    EXPECT_TRUE(entry("mail").matches(withAppID("COM.Apple.MAIL")));
    EXPECT_FALSE(entry("mail").matches(withAppID("com.apple.mail2")));
    EXPECT_TRUE(entry("zed").matches(withExecutable("/Applications/Zed.app/Contents/MacOS/zed")));
    EXPECT_TRUE(entry("zed").matches(withExecutable("/usr/local/bin/zed/")));
    EXPECT_FALSE(entry("windowsterminal").matches(withExecutable("C:\\Program Files\\WindowsTerminal.exe")));
    EXPECT_TRUE(entry("windowsterminal").matches(withExecutable("windowsterminal.EXE")));
    // Platform and version play no part; a profile without patterns never matches an address.
    AppIdentity linuxZed = withExecutable("zed");
    linuxZed.platform = Platform::linux;
    linuxZed.version = "0.1";
    EXPECT_TRUE(entry("zed").matches(linuxZed));
    EXPECT_FALSE(entry("zed").matches(inBrowser("https://zed.dev/")));
    // Addresses are matched case-sensitively, from their start.
    EXPECT_TRUE(entry("slack").matches(inBrowser("https://app.slack.com/client/T1/C2")));
    EXPECT_FALSE(entry("slack").matches(inBrowser("https://app.slack.com/signin")));
    EXPECT_FALSE(entry("slack").matches(inBrowser("HTTPS://APP.SLACK.COM/client/")));
    EXPECT_FALSE(entry("slack").matches(inBrowser("https://evil.example/?https://app.slack.com/client/")));
}

TEST(AppCatalog, UrlPatternsRecogniseTheirPages) {
    struct UrlCase {
        const char* url;
        const char* profileID;
        bool matches;
    };
    const UrlCase cases[] = {
        {"https://github.com/acme/tool/issues/12", "github", true},
        {"https://github.com/acme/tool/pull/7#discussion", "github", true},
        {"https://github.com/acme/tool/pulls", "github", false},
        {"https://gitlab.com/group/sub/project/-/issues/3", "gitlab", true},
        {"https://gitlab.com/group/project/-/work_items/9?x=1", "gitlab", true},
        {"https://gitlab.com/group/project/issues/3", "gitlab", false},
        {"https://news.ycombinator.com/item?id=123", "hackernews", true},
        {"https://news.ycombinator.com/item?id=123&p=2", "hackernews", true},
        {"https://news.ycombinator.com/news", "hackernews", false},
        {"https://en.wikipedia.org/wiki/Ada_Lovelace", "wikipedia", true},
        {"https://de.wikipedia.org/wiki/Spezial:Suche", "wikipedia", false},
        {"https://en.wikipedia.org/wiki/Caf%C3%A9", "wikipedia", false},
        {"https://outlook.office.com/mail/", "microsoftoutlook", true},
        {"http://outlook.live.com/mail/0/", "microsoftoutlook", true},
        {"https://outlook.office365.com/owa/", "microsoftoutlook", true},
        {"https://outlook.cloud.microsoft/mail/", "microsoftoutlook", true},
        {"https://word-edit.officeapps.live.com/we/wordeditorframe.aspx?ui=en", "microsoftwordweb", true},
        {"https://acme-my.sharepoint.com/personal/ada/_layouts/15/Doc.aspx?sourcedoc=1", "microsoftwordweb", true},
        {"https://onedrive.live.com/personal/x/_layouts/15/doc.aspx", "microsoftwordweb", true},
        {"https://word.cloud.microsoft/open", "microsoftwordweb", true},
        {"https://www.office.com/files/report.docx", "microsoftwordweb", true},
        {"https://www.notion.so/Team-Page-123", "notion", true},
        {"https://app.notion.com/p/1", "notion", true},
        {"https://acme.notion.site/Page", "notion", true},
        {"https://app.todoist.com/app/today", "todoist", true},
        {"https://todoist.com/app", "todoist", true},
        {"https://insiders.vscode.dev/", "vscode", true},
        {"https://github.dev/acme/tool", "vscode", true},
        {"https://web.whatsapp.com/", "whatsapp_web", true},
        {"https://mail.google.com/mail/u/0/#inbox", "gmail", true},
        {"http://mail.google.com/mail/", "gmail", false},
        {"http://app.fastmail.com/mail/", "fastmail", true},
        {"https://chatgpt.com/c/1", "chatgptweb", true},
        {"https://claude.ai/chat/1", "claude", true},
        {"https://gemini.google.com/app", "geminiweb", true},
        {"https://discord.com/channels/1/2", "discord", true},
        {"https://app.asana.com/0/1", "asana_web", true},
        {"https://app.clickup.com/1/home", "clickup_web", true},
        {"https://app.hey.com/imbox", "hey", true},
        {"https://teams.microsoft.com/v2/", "microsoftteams", true},
        {"https://to-do.office.com/tasks/", "microsofttodo", true},
        {"https://mail.proton.me/u/0/inbox", "protonmail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        bool found = false;
        for (const auto& entry : builtinAppProfiles()) {
            if (entry.id != c.profileID) continue;
            found = true;
            EXPECT_EQ(entry.matches(inBrowser(c.url)), c.matches);
        }
        EXPECT_TRUE(found);
    }
}

TEST(CatalogHosts, PlainHostsLoseThePatternsEscapes) {
    EXPECT_EQ(CatalogHosts::plain(CatalogHosts::chatgptWeb), "chatgpt.com");
    EXPECT_EQ(CatalogHosts::plain(CatalogHosts::slackWeb), "app.slack.com");
    EXPECT_EQ(CatalogHosts::plain(R"(to-do\.office\.com)"), "to-do.office.com");
    EXPECT_EQ(CatalogHosts::plain(""), "");
}

TEST(AppCatalog, ProfileLookupByFamily) {
    // The web-content profiles stay out of family lookups.
    EXPECT_EQ(profileID(AppFamily::conversation, inBrowser("https://github.com/acme/tool/issues/12")), std::nullopt);
    const auto claudeApp = withAppID("com.anthropic.claudefordesktop");
    EXPECT_EQ(profileID(AppFamily::document, claudeApp), "claudemacapp");
    EXPECT_EQ(profileID(AppFamily::mail, claudeApp), std::nullopt);
    for (const char* url : {"https://outlook.office.com/mail/", "https://outlook.live.com/mail/",
                            "https://outlook.office365.com/mail/", "https://outlook.cloud.microsoft/mail/"}) {
        EXPECT_EQ(profileID(AppFamily::mail, inBrowser(url)), "microsoftoutlook") << url;
        EXPECT_EQ(profileID(AppFamily::document, inBrowser(url)), "microsoftoutlook") << url;
    }
    // Two profiles share an executable: the earlier one wins.
    EXPECT_EQ(profileID(AppFamily::conversation, withExecutable("ChatGPT")), "chatgpt");
    EXPECT_EQ(profileID(AppFamily::conversation, withAppID("com.openai.chat")), "chatgptlegacy");
    EXPECT_EQ(profileID(AppFamily::terminal, withAppID(std::string(CatalogHosts::ghosttyAppID))), "ghostty");
    // The chosen bundle identifier itself is pinned: changing it changes which application is recognised.
    EXPECT_EQ(profileID(AppFamily::terminal, withAppID("com.mitchellh.ghostty")), "ghostty");
    EXPECT_EQ(profileID(AppFamily::calendar, withAppID("org.example.unknown")), std::nullopt);
    // The desktops' terminal emulators on Linux, by the executable the workspace names.
    for (const char* executable : {"xfce4-terminal", "/usr/libexec/gnome-terminal-server", "konsole", "kgx"})
        EXPECT_EQ(profileID(AppFamily::terminal, withExecutable(executable)), "terminal") << executable;
}

}  // namespace
}  // namespace semantic
