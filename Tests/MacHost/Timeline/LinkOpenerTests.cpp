// Reopen links handed to the desktop: which schemes may go, the check for an application that
// handles them, and the desktop's own opener on GIO's associations and the desktop's "xdg-open".
#include "MacHost/Timeline/LinkOpener.hpp"

#include "MacHost/Timeline/ActivityLinkButton.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacHost {
namespace {

struct LinkOpenerCalls {
    std::vector<std::string> handedOver;
    std::vector<std::string> asked;
};

LinkOpener recording(LinkOpenerCalls& calls, bool desktopAnswer, std::vector<std::string> handled) {
    return LinkOpener(
        [&calls, desktopAnswer](const Platform::Url& url) {
            calls.handedOver.push_back(url.absoluteString());
            return desktopAnswer;
        },
        [&calls, handled](std::string_view scheme) {
            calls.asked.emplace_back(scheme);
            return std::find(handled.begin(), handled.end(), scheme) != handled.end();
        });
}

TEST(LinkOpenerTests, AFileIsHandedOverAsAFileAddressOfItsAbsolutePath) {
    LinkOpenerCalls calls;
    const LinkOpener opener = recording(calls, true, {});
    EXPECT_TRUE(opener.openFile("/tmp/tolvi config/語言 #1?.json"));
    EXPECT_FALSE(opener.openFile("relative/language-model.json"));
    EXPECT_EQ(calls.handedOver,
              std::vector<std::string>{"file:///tmp/tolvi%20config/%E8%AA%9E%E8%A8%80%20%231%3F.json"});
    EXPECT_TRUE(calls.asked.empty());
}

TEST(LinkOpenerTests, OnlyWebLinksAndHandledApplicationSchemesAreHandedOver) {
    struct Case {
        const char* url;
        bool opened;
        std::optional<std::string> asked;  // the scheme whose handler was looked up
    };
    const Case cases[] = {
        {"https://example.com", true, std::nullopt},
        {"http://example.com/a?b=c", true, std::nullopt},
        {"HTTPS://example.com", true, std::nullopt},
        {"vscode://file/a", true, "vscode"},
        {"things:///show?id=1", true, "things"},
        {"VSCode://file/a", true, "vscode"},
        {"obsidian://open?path=/a", false, "obsidian"},  // no application for it
        {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", false, "spotify"},
        {"file:///etc/passwd", false, std::nullopt},
        {"javascript:alert(1)", false, std::nullopt},
        {"ftp://example.com/x", false, std::nullopt},
        {"mailto:a@example.com", false, std::nullopt},
        {"x-vscode://file/a", false, std::nullopt},
    };
    for (const Case& c : cases) {
        LinkOpenerCalls calls;
        const LinkOpener opener = recording(calls, true, {"vscode", "things", "slack"});
        const std::optional<Platform::Url> url = Platform::Url::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(opener.open(*url), c.opened) << c.url;
        EXPECT_EQ(calls.handedOver, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{}) << c.url;
        EXPECT_EQ(calls.asked, c.asked ? std::vector<std::string>{*c.asked} : std::vector<std::string>{}) << c.url;
    }
}

TEST(LinkOpenerTests, TheDesktopsRefusalIsAFailure) {
    LinkOpenerCalls calls;
    const LinkOpener opener = recording(calls, false, {"slack"});
    EXPECT_FALSE(opener.open(*Platform::Url::parse("https://example.com")));
    EXPECT_FALSE(opener.open(*Platform::Url::parse("slack://channel?team=T&id=C")));
    EXPECT_EQ(calls.handedOver.size(), 2u);
}

// Temporary XDG data and configuration folders, with or without an application for "vscode", and
// a folder holding a stand-in "xdg-open" that writes what it is handed into the pipe `handedOver()`.
class DesktopFolders {
public:
    explicit DesktopFolders(bool withHandler) {
        char pattern[] = "/tmp/tolvi-links-XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(root_ / "data/applications");
        std::filesystem::create_directories(root_ / "dirs");
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::create_directories(root_ / "bin");
        if (::mkfifo(handedOver().c_str(), 0600) != 0) throw std::runtime_error("no pipe");
        std::ofstream(root_ / "bin/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << handedOver().string() << "'\n";
        std::filesystem::permissions(root_ / "bin/xdg-open", std::filesystem::perms::owner_all);
        if (withHandler) {
            std::ofstream(root_ / "data/applications/tolvi-test-editor.desktop")
                << "[Desktop Entry]\nType=Application\nName=Test Editor\nExec=/bin/false %u\n"
                   "MimeType=x-scheme-handler/vscode;\n";
            // GIO reads the associations from this cache, which update-desktop-database writes.
            std::ofstream(root_ / "data/applications/mimeinfo.cache")
                << "[MIME Cache]\nx-scheme-handler/vscode=tolvi-test-editor.desktop;\n";
        }
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
            else saved_.emplace_back(name, std::nullopt);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root_ / "dirs").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root_ / "config").c_str(), 1);
    }
    std::filesystem::path handedOver() const { return root_ / "handed-over"; }
    std::filesystem::path bin() const { return root_ / "bin"; }

    ~DesktopFolders() {
        for (const auto& [name, value] : saved_)
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Runs in a fresh process (GIO reads the XDG folders once per process): opens `url` with the
// desktop's opener, with the stand-in "xdg-open" alone on the PATH. Exits with 0 when the answer
// is `opened` and, when it is, the stand-in was handed exactly `url`.
[[noreturn]] void openInFreshProcess(const DesktopFolders& folders, const char* url, bool opened) {
    ::setenv("PATH", folders.bin().c_str(), 1);
    const bool answer = desktopLinkOpener().open(*Platform::Url::parse(url));
    if (answer != opened) {
        std::fprintf(stderr, "answered %d\n", answer ? 1 : 0);
        std::_Exit(1);
    }
    if (opened) {
        // Opening the pipe waits for the stand-in to write.
        std::ifstream pipe(folders.handedOver());
        std::string handed;
        std::getline(pipe, handed);
        if (handed != url) {
            std::fprintf(stderr, "handed over \"%s\"\n", handed.c_str());
            std::_Exit(2);
        }
    }
    std::_Exit(0);
}

// The desktop's opener asks GIO whether an application handles an application's scheme, and hands
// what may go to "xdg-open", as one argument, started directly.
TEST(LinkOpenerTests, TheDesktopOpenerAsksGioForAnApplicationAndHandsOverToXdgOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* url;
        bool withHandler;
        bool opened;
    };
    const Case cases[] = {
        {"vscode://file/a", false, false},
        {"vscode://file/a", true, true},
        {"https://example.com/a?b=1&c=$(id);d", false, true},
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
    };
    for (const Case& c : cases) {
        const DesktopFolders folders(c.withHandler);
        EXPECT_EXIT(openInFreshProcess(folders, c.url, c.opened), ::testing::ExitedWithCode(0), "")
            << c.url << (c.withHandler ? " with" : " without") << " a handler";
    }
}

}  // namespace
}  // namespace MacHost

