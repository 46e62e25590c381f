#include "Platform/Desktop/LoginItem.hpp"

#include "Platform/Desktop/DesktopEntry.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Process/ChildProcess.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The arguments of an Exec value, split here on their own by the desktop entry rules rather than by
// the code under test: the string value's escapes first, then "%%", then the quoting.
std::vector<std::string> splitByTheRules(const std::string& value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            const char next = value.at(++i);
            unescaped += next == 's' ? ' ' : next == 't' ? '\t' : next;
        } else {
            unescaped += value[i];
        }
    }
    std::string line;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        line += unescaped[i];
        if (unescaped[i] == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') ++i;
    }
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool started = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\') {
            word += line.at(++i);
        } else if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (!quoted && c == ' ') {
            if (started) words.push_back(word);
            word.clear();
            started = false;
        } else {
            word += c;
            started = true;
        }
    }
    if (quoted) throw std::runtime_error("unclosed quote in " + value);
    if (started) words.push_back(word);
    return words;
}

// A temporary configuration folder, removed afterwards.
class LoginItemTests : public ::testing::Test {
protected:
    LoginItemTests() {
        char pattern[] = "/tmp/tolvi-login-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~LoginItemTests() override { fs::remove_all(root_); }

    Paths pathsWithConfigHome(const fs::path& configHome) const {
        return Paths(Paths::Source{
            .variable = [configHome](std::string_view name) -> std::optional<std::string> {
                if (name == "XDG_CONFIG_HOME") return configHome.string();
                return std::nullopt;
            },
            .passwordHome = [] { return std::optional<std::string>("/nonexistent-home"); },
        });
    }

    XdgAutostartLoginItem item(const fs::path& executable = "/opt/tolvi/Tolvi") const {
        return XdgAutostartLoginItem({.folder = root_ / "autostart",
                                      .fileName = "tolvi.desktop",
                                      .name = "Tolvi",
                                      .executable = executable});
    }

    fs::path root_;
};

TEST_F(LoginItemTests, TheStandardItemIsTolviInTheAutostartFolderStartingThisExecutable) {
    XdgAutostartLoginItem standard = XdgAutostartLoginItem::standard(pathsWithConfigHome(root_));
    EXPECT_EQ(standard.file(), root_ / "autostart" / "tolvi.desktop");
    EXPECT_EQ(standard.status(), LoginItem::notRegistered);

    standard.registerItem();
    EXPECT_EQ(standard.status(), LoginItem::enabled);
    const std::string text = read(standard.file());
    EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=Tolvi\nExec=" +
                        DesktopEntry::execValue(std::vector<std::string>{ownExecutable().string()}) + "\n");
    EXPECT_EQ(splitByTheRules(DesktopEntry::mainGroup(text).at("Exec")),
              std::vector<std::string>{ownExecutable().string()});
    struct stat status {};
    ASSERT_EQ(::stat(standard.file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Registering again replaces the entry; unregistering removes it, and again is no failure.
    standard.registerItem();
    EXPECT_EQ(standard.status(), LoginItem::enabled);
    standard.unregisterItem();
    EXPECT_FALSE(fs::exists(standard.file()));
    EXPECT_EQ(standard.status(), LoginItem::notRegistered);
    EXPECT_NO_THROW(standard.unregisterItem());
}

TEST_F(LoginItemTests, EntriesFoundInTheFolderReadAsTheirsAndOnlyOursEnabledIsRemoved) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t status;
        bool removedByUnregister;
    };
    const std::string ours = "Exec=\"/opt/tolvi/Tolvi\"\n";
    const std::vector<Case> cases{
        {"ours", "[Desktop Entry]\nType=Application\n" + ours, LoginItem::enabled, true},
        {"ours unquoted with a field code", "[Desktop Entry]\nExec=/opt/tolvi/Tolvi %U\n", LoginItem::enabled, true},
        {"ours, Hidden=false", "[Desktop Entry]\n" + ours + "Hidden=false\n", LoginItem::enabled, true},
        {"ours, Hidden=true", "[Desktop Entry]\n" + ours + "Hidden=true\n", LoginItem::notRegistered, false},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/other-tolvi\n", LoginItem::notRegistered, false},
        {"our path as an argument only", "[Desktop Entry]\nExec=/bin/env \"/opt/tolvi/Tolvi\"\n",
         LoginItem::notRegistered, false},
        {"a longer path", "[Desktop Entry]\nExec=/opt/tolvi/Tolvi2\n", LoginItem::notRegistered, false},
        {"ours in another group", "[Desktop Action x]\n" + ours, LoginItem::notRegistered, false},
        {"no Exec", "[Desktop Entry]\nName=Tolvi\n", LoginItem::notRegistered, false},
        {"unreadable Exec", "[Desktop Entry]\nExec=\"/opt/tolvi/Tolvi\n", LoginItem::notRegistered, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XdgAutostartLoginItem login = item();
        write(login.file(), c.text);
        EXPECT_EQ(login.status(), c.status);
        login.unregisterItem();
        EXPECT_EQ(fs::exists(login.file()), !c.removedByUnregister);
        if (!c.removedByUnregister) {
            EXPECT_EQ(read(login.file()), c.text);
        }
        fs::remove(login.file());
    }
}

TEST_F(LoginItemTests, RegisteringReplacesAnEntryThatDoesNotStartUs) {
    XdgAutostartLoginItem login = item();
    write(login.file(), "[Desktop Entry]\nExec=/opt/tolvi/Tolvi\nHidden=true\n");
    login.registerItem();
    EXPECT_EQ(login.status(), LoginItem::enabled);
    EXPECT_EQ(DesktopEntry::mainGroup(read(login.file())).count("Hidden"), 0u);
}

TEST_F(LoginItemTests, AnExecutablePathWithBlankQuoteAndPercentStartsThatSameFile) {
    const fs::path folder = root_ / "My \"Apps\" 100% $HOME `x` \\";
    fs::create_directories(folder);
    const fs::path executable = folder / "Tolvi 'beta'";
    std::ofstream(executable) << "#!/bin/sh\n";
    fs::permissions(executable, fs::perms::owner_all);

    XdgAutostartLoginItem login = item(executable);
    login.registerItem();
    EXPECT_EQ(login.status(), LoginItem::enabled);
    const std::vector<std::string> arguments = splitByTheRules(DesktopEntry::mainGroup(read(login.file())).at("Exec"));
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0], executable.string());
    EXPECT_TRUE(fs::equivalent(arguments[0], executable));
}

TEST_F(LoginItemTests, AnExecutableNoEntryCarriesFailsAndLeavesTheEntryAsItWas) {
    XdgAutostartLoginItem good = item();
    good.registerItem();
    const std::string before = read(good.file());

    XdgAutostartLoginItem bad = item("/opt/tolvi\n/usr/bin/evil");
    EXPECT_THROW(bad.registerItem(), DesktopEntryError);
    EXPECT_EQ(read(good.file()), before);
    EXPECT_EQ(good.status(), LoginItem::enabled);

    // Nothing is made for an entry that cannot be written.
    fs::remove_all(root_ / "autostart");
    EXPECT_THROW(bad.registerItem(), DesktopEntryError);
    EXPECT_FALSE(fs::exists(root_ / "autostart"));
}

TEST_F(LoginItemTests, AnAutostartFolderBelowARegularFileFailsWithTheStatusUnchanged) {
    // A regular file in place of the configuration folder, or of the autostart folder itself:
    // refused for every user, root included, as no folder can be made inside a file.
    for (const fs::path& blocker : {root_ / "config", root_ / "config2" / "autostart"}) {
        SCOPED_TRACE(blocker.string());
        write(blocker, "not a folder");
        const fs::path configHome = blocker.filename() == "autostart" ? blocker.parent_path() : blocker;
        XdgAutostartLoginItem login = XdgAutostartLoginItem::standard(pathsWithConfigHome(configHome));
        EXPECT_EQ(login.status(), LoginItem::notRegistered);
        try {
            login.registerItem();
            ADD_FAILURE() << "no error";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.errnoValue(), ENOTDIR);
        }
        EXPECT_EQ(login.status(), LoginItem::notRegistered);
        EXPECT_NO_THROW(login.unregisterItem());
        EXPECT_EQ(read(blocker), "not a folder");
    }
}

TEST(ScriptedLoginItemTests, RequestsSetTheScriptedStatusOrThrowTheScriptedFailure) {
    ScriptedLoginItem login;
    login.statusAfterRegister = LoginItem::requiresApproval;
    login.registerItem();
    EXPECT_EQ(login.status(), LoginItem::requiresApproval);

    login.unregisterFailure = std::make_exception_ptr(std::runtime_error("refused"));
    EXPECT_THROW(login.unregisterItem(), std::runtime_error);
    EXPECT_EQ(login.status(), LoginItem::requiresApproval);
    EXPECT_EQ(login.requests, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace Platform
