#include "MacHost/FocusReview/SourceIcon.hpp"

#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace MacHost {
namespace {

namespace fs = std::filesystem;

class SourceIconTests : public ::testing::Test {
protected:
    SourceIconTests() {
        char pattern[] = "/tmp/SourceIconTests-XXXXXX";
        root_ = ::mkdtemp(pattern);
        const QString file = QString::fromStdString((root_ / "icon.png").string());
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(file);
        iconFile_ = (root_ / "icon.png").string();
    }
    ~SourceIconTests() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // An installed application whose icon is the test's file.
    void install(const std::string& id, const std::string& name) {
        workspace_->install({.id = id, .name = name, .icon = iconFile_});
    }
    void launch(std::int32_t pid, const std::string& id, const std::string& name) {
        workspace_->launch({.pid = pid, .id = id, .localizedName = name});
    }

    Platform::ManualExecutor executor_;
    std::shared_ptr<Platform::ScriptedWorkspace> workspace_ = std::make_shared<Platform::ScriptedWorkspace>(
        std::make_shared<Platform::ExecutorMainThread>(executor_.executor()));
    SourceIcon icons_{workspace_};
    fs::path root_;
    std::string iconFile_;
};

TEST_F(SourceIconTests, TheNamesFirstPieceFindsTheRunningApplication) {
    install("org.example.Notes", "Notes");
    launch(10, "org.example.Notes", "Notes");
    EXPECT_TRUE(icons_.image(std::nullopt, "Notes \u00B7 Shopping list"));
    EXPECT_TRUE(icons_.image("", "Notes \u00B7 Shopping list"));
    EXPECT_EQ(icons_.cachedNames(), 1u);
    EXPECT_EQ(icons_.cachedIcons(), 1u);
    // Only " · " separates: a dot without its spaces is part of the name.
    EXPECT_FALSE(icons_.image(std::nullopt, "Notes\u00B7Shopping list"));
    EXPECT_EQ(SourceIcon::nameKey("A \u00B7 B \u00B7 C"), "A");
    EXPECT_EQ(SourceIcon::nameKey("Plain"), "Plain");
}

TEST_F(SourceIconTests, AnIdThatIsGivenNeverUsesTheName) {
    install("org.example.Notes", "Notes");
    launch(10, "org.example.Notes", "Notes");
    EXPECT_FALSE(icons_.image("org.example.Missing", "Notes"));
    EXPECT_EQ(icons_.cachedNames(), 0u);
    // An id with no entry caches nothing.
    EXPECT_EQ(icons_.cachedIcons(), 0u);
    EXPECT_TRUE(icons_.image("org.example.Notes", "Something else"));
    EXPECT_EQ(icons_.cachedNames(), 0u);
}

TEST_F(SourceIconTests, ANameNotFoundStaysSoAfterTheApplicationStarts) {
    install("org.example.Notes", "Notes");
    EXPECT_FALSE(icons_.image(std::nullopt, "Notes"));
    launch(10, "org.example.Notes", "Notes");
    EXPECT_FALSE(icons_.image(std::nullopt, "Notes"));
    EXPECT_EQ(icons_.cachedNames(), 1u);
    // Another name still looks.
    launch(11, "org.example.Notes", "Notizen");
    EXPECT_TRUE(icons_.image(std::nullopt, "Notizen"));
}

TEST_F(SourceIconTests, TheIconCacheIsEmptiedWhenItHoldsMoreThan256) {
    for (int i = 1; i <= 258; ++i) install("org.example.App" + std::to_string(i), "App");
    for (int i = 1; i <= 257; ++i) ASSERT_TRUE(icons_.image("org.example.App" + std::to_string(i), std::nullopt)) << i;
    EXPECT_EQ(icons_.cachedIcons(), 257u);
    const std::size_t lookups = workspace_->entryLookups().size();
    // The 257th is still cached: no new lookup.
    EXPECT_TRUE(icons_.image("org.example.App257", std::nullopt));
    EXPECT_TRUE(icons_.image("org.example.App1", std::nullopt));
    EXPECT_EQ(workspace_->entryLookups().size(), lookups);
    EXPECT_TRUE(icons_.image("org.example.App258", std::nullopt));
    EXPECT_EQ(icons_.cachedIcons(), 1u);
}

TEST_F(SourceIconTests, TheNameCacheIsEmptiedWhenItHoldsMoreThan256) {
    for (int i = 1; i <= 257; ++i) EXPECT_FALSE(icons_.image(std::nullopt, "Absent " + std::to_string(i)));
    EXPECT_EQ(icons_.cachedNames(), 257u);
    EXPECT_FALSE(icons_.image(std::nullopt, "Absent 258"));
    EXPECT_EQ(icons_.cachedNames(), 1u);
}

TEST_F(SourceIconTests, IdsThatCouldLeaveTheEntryFoldersFindNothing) {
    install("x", "X");
    for (const char* id : {"../x", "..", ".", "a/b", "x\n", "x y", "/x", "x.desktop/../x"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(icons_.image(std::string(id), std::nullopt));
        EXPECT_FALSE(workspace_->desktopEntry(id));
    }
    EXPECT_TRUE(workspace_->entryLookups().empty());
    EXPECT_EQ(icons_.cachedIcons(), 0u);
}

TEST_F(SourceIconTests, EntryIconsComeFromTheThemeOrABoundedFile) {
    EXPECT_TRUE(SourceIcon::entryIcon("").isNull());
    EXPECT_FALSE(SourceIcon::entryIcon(iconFile_).isNull());
    EXPECT_TRUE(SourceIcon::entryIcon((root_ / "missing.png").string()).isNull());
    // Not an image, and an image larger than the icon reader takes.
    std::ofstream((root_ / "text.png").string()) << "not an image";
    EXPECT_TRUE(SourceIcon::entryIcon((root_ / "text.png").string()).isNull());
    {
        std::ofstream big((root_ / "big.png").string(), std::ios::binary);
        const std::string block(1024 * 1024 + 1, 'x');
        big << block;
    }
    EXPECT_TRUE(SourceIcon::entryIcon((root_ / "big.png").string()).isNull());
    EXPECT_TRUE(SourceIcon::entryIcon(root_.string()).isNull());
}

}  // namespace
}  // namespace MacHost
