#include "Platform/Workspace/Workspace.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Platform {
namespace {

namespace fs = std::filesystem;

// A workspace with no applications of its own: its entries come from the desktop's data folders.
class EntriesOnly final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    std::vector<RunningApplication> runningApplications() override { return {}; }
    std::optional<RunningApplication> application(std::int32_t) override { return std::nullopt; }
    bool hasTerminated(std::int32_t) override { return true; }
    void onActivated(std::function<void(const std::optional<RunningApplication>&)>) override {}
    void onTerminated(std::function<void(const RunningApplication&)>) override {}
};

// GIO reads the data folders once per process: this suite points them at its own folder before the
// first lookup, and is the only one in this program that looks entries up through GIO.
class DesktopEntryFilesTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/DesktopEntryFilesTests-XXXXXX";
        root_ = new fs::path(::mkdtemp(pattern));
        fs::create_directories(*root_ / "data" / "applications");
        fs::create_directories(*root_ / "home" / "applications");
        ::setenv("XDG_DATA_DIRS", (*root_ / "data").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (*root_ / "home").c_str(), 1);
        write("org.example.Themed", "Name=Themed\nIcon=org.example.Themed\n");
        write("org.example.File", "Name=File\nIcon=" + (*root_ / "icon.png").string() + "\n");
        write("code", "Name=Code\nIcon=vscode\n");
        write("x", "Name=Outside\nIcon=x\n");
        std::ofstream(*root_ / "data" / "x.desktop") << "[Desktop Entry]\nType=Application\nName=Escaped\nExec=true\n";
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*root_, ignored);
        delete root_;
        root_ = nullptr;
    }

    static void write(const std::string& id, const std::string& fields) {
        std::ofstream(*root_ / "data" / "applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nExec=true\n" << fields;
    }

    static fs::path* root_;
    EntriesOnly workspace_;
};

fs::path* DesktopEntryFilesTests::root_ = nullptr;

TEST_F(DesktopEntryFilesTests, EntriesGiveTheirNameAndThemedOrFileIcon) {
    const auto themed = workspace_.desktopEntry("org.example.Themed");
    ASSERT_TRUE(themed);
    EXPECT_EQ(*themed, (DesktopApplication{.id = "org.example.Themed", .name = "Themed", .icon = "org.example.Themed"}));
    const auto file = workspace_.desktopEntry("org.example.File");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->icon, (*root_ / "icon.png").string());
    // An identifier the id table maps from "code".
    const auto code = workspace_.desktopEntry("com.microsoft.VSCode");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->id, "code");
    EXPECT_EQ(code->name, "Code");
    EXPECT_FALSE(workspace_.desktopEntry("org.example.Missing"));
}

TEST_F(DesktopEntryFilesTests, AnIdThatLeavesTheFolderFindsNothing) {
    // "../x" would be the file beside the data folder.
    EXPECT_FALSE(workspace_.desktopEntry("../x"));
    EXPECT_FALSE(workspace_.desktopEntry("../../x"));
    EXPECT_TRUE(workspace_.desktopEntry("x"));
}

}  // namespace
}  // namespace Platform
