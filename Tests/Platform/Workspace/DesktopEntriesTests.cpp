// Id resolution over a temporary XDG data dir and a fake /proc: each source of the id, the table
// of identifiers, localised names and the fallback to the executable.

#include "Platform/Workspace/DesktopEntries.hpp"

#include "Platform/Foundation/LinuxApplicationIds.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace Platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class DesktopEntriesTests : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tolvi-desktop-entries-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "data/applications/kde");
        fs::create_directories(root / "proc");
        write("data/applications/org.example.Mail.desktop",
              "[Desktop Entry]\nName=Mail\nName[de]=Post\nExec=/usr/bin/example-mail %U\n"
              "[Desktop Action new]\nName=New message\nExec=example-mail --new\n");
        write("data/applications/google-chrome.desktop",
              "[Desktop Entry]\nName=Chrome\nExec=/usr/bin/google-chrome-stable %U\nStartupWMClass=Google-chrome\n");
        write("data/applications/kde/editor.desktop", "[Desktop Entry]\nName=Editor\nExec=env QT_X=1 kate\n");
        write("data/applications/org.tolvi.DesktopFixture.desktop",
              "[Desktop Entry]\nName=Desktop Fixture\nExec=\"/opt/tolvi/DesktopFixture\" --form\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const fs::path& relative, const std::string& text) {
        std::ofstream(root / relative) << text;
    }
    // A process with an executable, and optionally a control group and an environment.
    void process(int pid, const std::string& exe, const std::string& cgroup = "0::/user.slice/session-2.scope\n",
                 const std::string& environ = "HOME=/root\0"s) {
        const fs::path dir = root / "proc" / std::to_string(pid);
        fs::create_directories(dir);
        fs::create_symlink(exe, dir / "exe");
        write(fs::relative(dir / "cgroup", root), cgroup);
        write(fs::relative(dir / "environ", root), environ);
    }
    DesktopEntries entries(std::string locale = "C") const {
        return DesktopEntries({.dataDirs = {root / "data"}, .locale = std::move(locale), .procRoot = root / "proc"});
    }

    fs::path root;
};

TEST_F(DesktopEntriesTests, EachSourceGivesTheId) {
    // Scope and service names of several launchers.
    process(10, "/usr/bin/example-mail", "0::/user.slice/user-0.slice/user@0.service/app.slice/app-gnome-org.example.Mail-4242.scope\n");
    process(11, "/usr/bin/example-mail", "0::/user.slice/app.slice/app-org.example.Mail@a1b2.service\n");
    process(12, "/usr/bin/example-mail", "0::/user.slice/app.slice/app-flatpak-org.example.Mail-77.scope\n");
    // The environment of a process launched through GIO.
    process(13, "/usr/bin/other", "0::/user.slice/session-2.scope\n",
            "A=1\0GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Mail.desktop\0B=2\0"s);
    // An entry's StartupWMClass, its Exec program (through env), a sub-folder id.
    process(14, "/opt/google/chrome/chrome");
    process(15, "/usr/bin/kate");
    // Nothing knows it: the executable's name.
    process(16, "/usr/lib/unknown-tool");

    const struct {
        int pid;
        std::optional<std::string> name;
        std::optional<std::string> id;
        std::optional<std::string> displayName;
    } cases[] = {
        {10, std::nullopt, "org.example.Mail", "Mail"},
        {11, std::nullopt, "org.example.Mail", "Mail"},
        {12, std::nullopt, "org.example.Mail", "Mail"},
        {13, std::nullopt, "org.example.Mail", "Mail"},
        {14, "Google-chrome", "com.google.Chrome", "Chrome"},
        {15, "kate", "kde-editor", "Editor"},
        {16, "Unknown Tool", "unknown-tool", "Unknown Tool"},
    };
    const DesktopEntries desktop = entries();
    for (const auto& c : cases) {
        const auto identity = desktop.identify(c.pid, c.name);
        EXPECT_EQ(identity.id, c.id) << c.pid;
        EXPECT_EQ(identity.name, c.displayName) << c.pid;
    }
    EXPECT_EQ(desktop.identify(14, std::nullopt).executable, "chrome");
}

TEST_F(DesktopEntriesTests, WindowsAndNamesComeBeforeTheProcessAndAnExecSeveralEntriesRunNamesNone) {
    // A terminal with its settings entry (both run the program, the settings with an argument), an editor named by its GTK
    // application id, and a browser whose entry names its window class.
    write("data/applications/xfce4-terminal-settings.desktop",
          "[Desktop Entry]\nName=Xfce Terminal Settings\nExec=xfce4-terminal --preferences\n");
    write("data/applications/xfce4-terminal.desktop",
          "[Desktop Entry]\nName=Xfce Terminal\nExec=xfce4-terminal\n"
          "[Desktop Action preferences]\nName=Terminal Preferences\nExec=xfce4-terminal --preferences\n");
    write("data/applications/org.gnome.gedit.desktop", "[Desktop Entry]\nName=gedit\nExec=gedit %U\n");
    process(20, "/usr/bin/xfce4-terminal");
    process(21, "/usr/bin/gedit", "0::/user.slice/app.slice/app-gnome-org.example.Mail-4242.scope\n");
    process(22, "/opt/google/chrome/chrome");
    write("data/applications/org.example.ToolA.desktop", "[Desktop Entry]\nName=Tool A\nExec=example-tool\n");
    write("data/applications/org.example.ToolB.desktop", "[Desktop Entry]\nName=Tool B\nExec=example-tool %F\n");
    process(23, "/usr/bin/example-tool");

    using Window = DesktopEntries::WindowClass;
    const Window terminalWindow{.applicationId = "", .instance = "xfce4-terminal", .className = "Xfce4-terminal"};
    const Window editorWindow{.applicationId = "org.gnome.gedit", .instance = "gedit", .className = "Gedit"};
    const struct {
        int pid;
        std::optional<std::string> name;
        std::vector<Window> windows;
        std::optional<std::string> id;
        std::optional<std::string> displayName;
    } cases[] = {
        // The window's class is an entry's id; the accessibility name is an entry's Name.
        {20, "xfce4-terminal", {terminalWindow}, "xfce4-terminal", "Xfce Terminal"},
        {20, "Xfce Terminal", {}, "xfce4-terminal", "Xfce Terminal"},
        // Without a window or a name: the one entry that runs the program with no arguments.
        {20, "xfce4-terminal", {}, "xfce4-terminal", "Xfce Terminal"},
        {20, std::nullopt, {}, "xfce4-terminal", "Xfce Terminal"},
        // Two entries run the program plainly: neither is taken.
        {23, std::nullopt, {}, "example-tool", std::nullopt},
        // The GTK application id wins over the process's launcher scope.
        {21, "gedit", {editorWindow}, "org.gnome.gedit", "gedit"},
        {21, std::nullopt, {}, "org.example.Mail", "Mail"},
        // StartupWMClass against the window's class.
        {22, std::nullopt, {Window{.applicationId = "", .instance = "google-chrome", .className = "Google-chrome"}},
         "com.google.Chrome", "Chrome"},
        // An application id that no entry holds counts for nothing.
        {22, std::nullopt, {Window{.applicationId = "org.example.Unknown", .instance = "", .className = ""}}, "chrome",
         std::nullopt},
    };
    const DesktopEntries desktop = entries();
    for (const auto& c : cases) {
        const auto identity = desktop.identify(c.pid, c.name, c.windows);
        EXPECT_EQ(identity.id, c.id) << c.pid << " " << c.name.value_or("-") << " " << c.windows.size();
        EXPECT_EQ(identity.name, c.displayName) << c.pid << " " << c.name.value_or("-") << " " << c.windows.size();
    }
}

TEST_F(DesktopEntriesTests, ControlGroupNames) {
    const DesktopEntries desktop = entries();
    const struct {
        std::string_view line;
        std::optional<std::string> id;
    } cases[] = {
        {"0::/user.slice/app.slice/app-gnome-org.example.Mail-4242.scope", "org.example.Mail"},
        {"0::/user.slice/app.slice/app-org.example.Mail-4242.scope", "org.example.Mail"},
        {"0::/app.slice/app-kde-some\\x2dtool-1.scope", "some-tool"},
        {"0::/app.slice/app-firefox.service", "firefox"},
        {"0::/user.slice/session-2.scope", std::nullopt},
        {"0::/app.slice/snap.firefox.firefox-1.scope", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop.idFromControlGroup(c.line), c.id) << c.line;
}

TEST_F(DesktopEntriesTests, NamesFollowTheLocale) {
    process(10, "/usr/bin/example-mail");
    EXPECT_EQ(entries("de_DE.UTF-8").identify(10, std::nullopt).name, "Post");
    EXPECT_EQ(entries("fr_FR.UTF-8").identify(10, std::nullopt).name, "Mail");
}

TEST_F(DesktopEntriesTests, AMissingProcessHasNoIdentity) {
    EXPECT_EQ(entries().identify(999, std::nullopt), DesktopEntries::Identity{});
    EXPECT_EQ(entries().identify(999, "Window").name, "Window");
}

// Files that open but cannot be read, as those of a process that ends while they are read: the
// executable names the process, as it does when they say nothing.
TEST_F(DesktopEntriesTests, UnreadableProcessFilesLeaveTheExecutableToNameIt) {
    const fs::path dir = root / "proc" / "12";
    fs::create_directories(dir / "cgroup");  // a folder opens and fails the read
    fs::create_directories(dir / "environ");
    fs::create_symlink("/usr/bin/example-tool", dir / "exe");
    DesktopEntries::Identity identity;
    EXPECT_NO_THROW(identity = entries().identify(12, std::nullopt));
    EXPECT_EQ(identity.id, "example-tool");
    EXPECT_EQ(identity.executable, "example-tool");
}

TEST(LinuxApplicationIdsTests, TheTableMapsPackagedIds) {
    EXPECT_EQ(LinuxApplicationIds::identifierFor("google-chrome"), "com.google.Chrome");
    EXPECT_EQ(LinuxApplicationIds::identifierFor("com.google.Chrome"), "com.google.Chrome");
    EXPECT_EQ(LinuxApplicationIds::identifierFor("chromium"), "com.google.Chrome");
    EXPECT_EQ(LinuxApplicationIds::identifierFor("org.chromium.Chromium"), "com.google.Chrome");
    EXPECT_EQ(LinuxApplicationIds::identifierFor("com.slack.Slack"), "com.tinyspeck.slackmacgap");
    EXPECT_EQ(LinuxApplicationIds::identifierFor("org.example.Mail"), std::nullopt);
    // The applications whose items activity links reopen, as their packages install them.
    const std::pair<const char*, const char*> linked[] = {
        {"firefox", "org.mozilla.firefox"},        {"firefox-esr", "org.mozilla.firefox"},
        {"org.mozilla.firefox", "org.mozilla.firefox"},
        {"brave-browser", "com.brave.Browser"},    {"com.brave.Browser", "com.brave.Browser"},
        {"microsoft-edge", "com.microsoft.edgemac"}, {"com.microsoft.Edge", "com.microsoft.edgemac"},
        {"code", "com.microsoft.VSCode"},          {"code-insiders", "com.microsoft.VSCodeInsiders"},
        {"md.obsidian.Obsidian", "md.obsidian"},   {"slack", "com.tinyspeck.slackmacgap"},
        {"spotify", "com.spotify.client"},         {"com.spotify.Client", "com.spotify.client"},
    };
    for (const auto& [id, identifier] : linked) EXPECT_EQ(LinuxApplicationIds::identifierFor(id), identifier) << id;
    // Each Linux id appears once.
    for (std::size_t i = 0; i < LinuxApplicationIds::table.size(); ++i)
        for (std::size_t j = i + 1; j < LinuxApplicationIds::table.size(); ++j)
            EXPECT_NE(LinuxApplicationIds::table[i].first, LinuxApplicationIds::table[j].first);
}

}  // namespace
}  // namespace Platform
