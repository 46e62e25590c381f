// The reopen link of a task, over every rule: browsers, documents of the editors and the notes
// vault, and the links of the known applications with their single-value query rule.
#include "MacHost/PageKit/ActivityLink.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::Activity::IdentitySource;
using Domain::Activity::Task;

constexpr const char* chrome = "com.google.Chrome";
constexpr const char* safari = "com.apple.Safari";
constexpr const char* firefox = "org.mozilla.firefox";
constexpr const char* vscode = "com.microsoft.VSCode";
constexpr const char* obsidian = "md.obsidian";
constexpr const char* slack = "com.tinyspeck.slackmacgap";
constexpr const char* things = "com.culturedcode.ThingsMac";
constexpr const char* bear = "net.shinyfrog.bear";
constexpr const char* spotify = "com.spotify.client";

constexpr const char* id22 = "4uLU6hMCjMI75M1A2tKUQC";

struct Case {
    const char* name;
    const char* appID;
    IdentitySource source;
    std::string identity;
    std::optional<std::string> window;    // the address seen in a browser window
    std::optional<std::string> reported;  // the link the application's parser reported
    std::optional<std::string> expected;
};

// A task as the store keeps it: the window's address in `address`, the reported link in `page`.
Task taskOf(const Case& c) {
    Task task;
    task.id = "t";
    task.appID = c.appID;
    task.source = c.source;
    task.identity = c.identity;
    if (c.window || c.reported) {
        Domain::Activity::Object object;
        if (c.window) object.address = Domain::Activity::ObservedText{.value = *c.window, .frameID = 1, .at = {}};
        if (c.reported) object.page = Domain::Activity::ObservedText{.value = *c.reported, .frameID = 1, .at = {}};
        task.object = object;
    }
    return task;
}

TEST(ActivityLink, DestinationOfATask) {
    using S = IdentitySource;
    const auto none = std::nullopt;
    const std::string spotifyTrack = std::string("spotify:track:") + id22;
    const std::vector<Case> cases = {
        // Browsers: the window's address only, through the web checks.
        {"a web page", chrome, S::domain, "example.com", "https://example.com/a", none, "https://example.com/a"},
        {"a capital scheme is kept as written", chrome, S::domain, "", "HTTPS://Example.com/a", none,
         "HTTPS://Example.com/a"},
        {"plain http", firefox, S::window, "", "http://example.com/", none, "http://example.com/"},
        {"a browser without a window address has none, whatever it reported", safari, S::semantic, "", none,
         "https://example.com/x", none},
        {"ftp", chrome, S::domain, "", "ftp://example.com/f", none, none},
        {"a file", chrome, S::domain, "", "file:///tmp/a.html", none, none},
        {"a custom scheme", chrome, S::domain, "", "myapp://open/x", none, none},
        {"no host", chrome, S::domain, "", "https:///a", none, none},
        {"no scheme", chrome, S::domain, "", "example.com/a", none, none},
        {"unparsable", chrome, S::domain, "", "https://exa mple.com/", none, none},
        {"a user and password", chrome, S::domain, "", "https://me:secret@example.com/", none, none},
        {"a user name", chrome, S::domain, "", "https://me@example.com/", none, none},
        {"a password alone", chrome, S::domain, "", "https://:secret@example.com/", none, none},
        {"the other browsers", "company.thebrowser.Browser", S::domain, "", "https://a.example/", none,
         "https://a.example/"},
        {"edge", "com.microsoft.edgemac", S::domain, "", "https://b.example/", none, "https://b.example/"},
        {"brave", "com.brave.Browser", S::domain, "", "https://c.example/", none, "https://c.example/"},
        {"a web address in a non-browser is not a web link", "org.example.app", S::domain, "",
         "https://example.com/", none, none},

        // Documents of the editors and the vault.
        {"an editor document", vscode, S::document, "/Users/x/my file#1.txt", none, none,
         "vscode://file/Users/x/my%20file%231.txt"},
        {"the insiders editor", "com.microsoft.VSCodeInsiders", S::document, "/a.txt", none, none,
         "vscode-insiders://file/a.txt"},
        {"a relative editor path falls through to the reported link", vscode, S::document, "src/a.txt", none,
         "vscode://file/src/a.txt", none},
        {"an editor window is no document", vscode, S::window, "/a.txt", none, none, none},
        {"a vault document, even with a vault link", obsidian, S::document, "/a b&c=d/é.md", none,
         "obsidian://open?vault=V&file=F", "obsidian://open?path=/a%20b%26c%3Dd/%C3%A9.md"},

        // The vault's links.
        {"an encoded path", obsidian, S::semantic, "", none, "obsidian://open?path=%2FA.md",
         "obsidian://open?path=/A.md"},
        {"extras and the fragment are dropped", obsidian, S::semantic, "", none,
         "obsidian://open?x=1&path=/A.md#h", "obsidian://open?path=/A.md"},
        {"a relative path gives the vault form", obsidian, S::semantic, "", none,
         "obsidian://open?path=A.md&file=F&vault=V", "obsidian://open?vault=V&file=F"},
        {"a vault alone", obsidian, S::semantic, "", none, "obsidian://open?vault=V", none},
        {"another host", obsidian, S::semantic, "", none, "obsidian://new?path=/A.md", none},
        {"the scheme in capitals", obsidian, S::semantic, "", none, "OBSIDIAN://open?path=/A.md", none},

        // Team chat.
        {"a channel, rebuilt", slack, S::semantic, "", none, "slack://channel?id=C1&team=T1&x=1#f",
         "slack://channel?team=T1&id=C1"},
        {"a user", slack, S::semantic, "", none, "slack://user?team=T1&id=U1", "slack://user?team=T1&id=U1"},
        {"a file", slack, S::semantic, "", none, "slack://file?team=T1&id=F1", "slack://file?team=T1&id=F1"},
        {"a message host", slack, S::semantic, "", none, "slack://message?team=T1&id=C1", none},
        {"no team", slack, S::semantic, "", none, "slack://channel?id=C1", none},
        {"two ids", slack, S::semantic, "", none, "slack://channel?team=T1&id=C1&id=C2", none},
        {"an empty second id is ignored", slack, S::semantic, "", none, "slack://channel?team=T1&id=C1&id=",
         "slack://channel?team=T1&id=C1"},
        {"a second id without a value is ignored", slack, S::semantic, "", none, "slack://channel?id&team=T1&id=C1",
         "slack://channel?team=T1&id=C1"},
        {"the same id twice is still two", slack, S::semantic, "", none, "slack://channel?team=T1&id=C1&id=C1",
         none},
        {"values are escaped again", slack, S::semantic, "", none, "slack://channel?team=T%261&id=C%201",
         "slack://channel?team=T%261&id=C%201"},
        {"credentials", slack, S::semantic, "", none, "slack://me@channel?team=T1&id=C1", none},
        {"an undecodable query", slack, S::semantic, "", none, "slack://channel?team=T1&id=%FF", none},

        // The task manager and the notes.
        {"a to-do", things, S::semantic, "", none, "things:///show?id=T&x=1", "things:///show?id=T"},
        {"a to-do without an authority", things, S::semantic, "", none, "things:/show?id=T", "things:///show?id=T"},
        {"show as the host", things, S::semantic, "", none, "things://show?id=T", none},
        {"a to-do without an id", things, S::semantic, "", none, "things:///show", none},
        {"a note", bear, S::semantic, "", none, "bear://x-callback-url/open-note?id=N&show_window=yes",
         "bear://x-callback-url/open-note?id=N"},
        {"another note action", bear, S::semantic, "", none, "bear://x-callback-url/create?id=N", none},

        // The music player: kept as written.
        {"a track", spotify, S::semantic, "", none, spotifyTrack, spotifyTrack},
        {"empty pieces are dropped", spotify, S::semantic, "", none, std::string("spotify:album::") + id22,
         std::string("spotify:album::") + id22},
        {"21 characters", spotify, S::semantic, "", none, std::string("spotify:track:") + std::string(id22, 21),
         none},
        {"23 characters", spotify, S::semantic, "", none, spotifyTrack + "Q", none},
        {"a non-ASCII letter", spotify, S::semantic, "", none,
         std::string("spotify:track:") + std::string(id22, 20) + "é", none},
        {"another kind", spotify, S::semantic, "", none, std::string("spotify:podcast:") + id22, none},
        {"four pieces", spotify, S::semantic, "", none, spotifyTrack + ":x", none},
        {"a web address", spotify, S::semantic, "", none, "https://open.spotify.com/track/x", none},

        // Everything else.
        {"an unknown application", "org.example.app", S::semantic, "", none, "slack://channel?team=T1&id=C1", none},
        {"no object", slack, S::semantic, "", none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Platform::Url> link = ActivityLink::destination(taskOf(c));
        EXPECT_EQ(link ? std::optional<std::string>(link->absoluteString()) : std::nullopt, c.expected);
    }
}

}  // namespace
}  // namespace MacHost
