#include "Platform/Desktop/SystemSettings.hpp"

#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Platform {
namespace {

namespace fs = std::filesystem;

// A folder of stub settings tools, each writing its arguments to "<name>.args" beside itself.
class ToolFolder {
public:
    ToolFolder()
    {
        char pattern[] = "/tmp/tolvi-tools-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~ToolFolder() { fs::remove_all(root_); }

    void add(const std::string& name)
    {
        const fs::path tool = root_ / name;
        std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\necho started\n";
        fs::permissions(tool, fs::perms::owner_all);
    }

    // The arguments the tool was started with; none when it never ran.
    std::optional<std::string> arguments(const std::string& name) const
    {
        std::ifstream file(root_ / (name + ".args"));
        if (!file) return std::nullopt;
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string path() const { return root_.string(); }

private:
    fs::path root_;
};

bool reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// The address reaches the opener as one argument, as it is, with no shell between; no opener, no start.
TEST(DesktopSystemSettingsTests, AnAddressIsHandedToTheDesktopsOpenerWhichIsReaped) {
    ToolFolder folder;
    asio::io_context io;
    EXPECT_EQ(openOnDesktop(io.get_executor(), "file:///tmp/a%20b.json", folder.path()), std::nullopt);
    folder.add("xdg-open");
    const std::string address = "https://example.com/a?b=1&c=$(touch x);d";
    const auto pid = openOnDesktop(io.get_executor(), address, folder.path());
    ASSERT_TRUE(pid.has_value());
    io.run();
    EXPECT_TRUE(reaped(*pid));
    EXPECT_EQ(folder.arguments("xdg-open"), address + "\n");
}

TEST(DesktopSystemSettingsTests, TheAccessibilityListStartsTheFirstToolFoundAndReapsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> tools;
        std::string started;
        std::string arguments;
    };
    const Case cases[] = {
        {"both tools", {"gnome-control-center", "systemsettings"}, "gnome-control-center", "universal-access\n"},
        {"only the second", {"systemsettings"}, "systemsettings", "kcm_access\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder folder;
        for (const auto& tool : c.tools) folder.add(tool);
        asio::io_context io;
        // A relative entry (the working folder) is never searched.
        DesktopSystemSettings settings(io.get_executor(), ".:" + folder.path());
        const auto pid = settings.start(SystemSettingsAddress::accessibility);
        ASSERT_TRUE(pid.has_value());
        io.run();  // returns once the tool ended and was reaped
        EXPECT_TRUE(reaped(*pid));
        EXPECT_EQ(folder.arguments(c.started), c.arguments);
        for (const auto& tool : c.tools) {
            if (tool != c.started) {
                EXPECT_EQ(folder.arguments(tool), std::nullopt);
            }
        }
    }
}

TEST(DesktopSystemSettingsTests, AddressesWithoutAToolAndAnEmptyPathStartNothing) {
    struct Case {
        const char* name;
        std::string address;
        bool emptyPath;
    };
    const Case cases[] = {
        {"unknown address", "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", false},
        {"address text not kept exact", std::string(SystemSettingsAddress::accessibility) + " ", false},
        {"on-device model", std::string(SystemSettingsAddress::onDeviceModel), false},
        {"login items", std::string(SystemSettingsAddress::loginItems), false},
        {"empty PATH", std::string(SystemSettingsAddress::accessibility), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder folder;
        folder.add("gnome-control-center");
        folder.add("systemsettings");
        asio::io_context io;
        DesktopSystemSettings settings(io.get_executor(), c.emptyPath ? "" : folder.path());
        EXPECT_FALSE(settings.open(c.address));
        EXPECT_EQ(io.run(), 0u);
        EXPECT_EQ(folder.arguments("gnome-control-center"), std::nullopt);
        EXPECT_EQ(folder.arguments("systemsettings"), std::nullopt);
    }
}

}  // namespace
}  // namespace Platform
