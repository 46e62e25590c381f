#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Platform {
namespace {

class DesktopEntryLookupTests : public ::testing::Test {
protected:
    ManualExecutor executor_;
    std::shared_ptr<ScriptedWorkspace> workspace_ =
        std::make_shared<ScriptedWorkspace>(std::make_shared<ExecutorMainThread>(executor_.executor()));
};

TEST_F(DesktopEntryLookupTests, AnIdentifierTriesTheEntriesThatStandForItThenItself) {
    workspace_->install({.id = "code_code", .name = "Code (snap)", .icon = "code"});
    const std::optional<DesktopApplication> entry = workspace_->desktopEntry("com.microsoft.VSCode");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "code_code");
    EXPECT_EQ(workspace_->entryLookups(),
              (std::vector<std::string>{"code", "com.visualstudio.code", "code_code"}));
}

TEST_F(DesktopEntryLookupTests, AnUnlistedIdIsItsOwnEntry) {
    workspace_->install({.id = "org.gnome.TextEditor", .name = "Text Editor", .icon = "org.gnome.TextEditor"});
    EXPECT_EQ(workspace_->desktopEntry("org.gnome.TextEditor")->name, "Text Editor");
    EXPECT_FALSE(workspace_->desktopEntry("org.gnome.Missing"));
    EXPECT_EQ(workspace_->entryLookups(), (std::vector<std::string>{"org.gnome.TextEditor", "org.gnome.Missing"}));
}

TEST_F(DesktopEntryLookupTests, OnlyPlainIdsAreLookedUp) {
    struct Case {
        const char* id;
        bool valid;
    };
    const Case cases[] = {
        {"firefox", true},  {"org.mozilla.firefox", true}, {"a_b-c.D9", true}, {"", false},
        {".", false},       {"..", false},                 {"../x", false},    {"a/b", false},
        {"x y", false},     {"x\ny", false},               {"é", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Workspace::isEntryId(c.id), c.valid) << c.id;
    EXPECT_FALSE(Workspace::isEntryId(std::string_view("x\0y", 3)));
    EXPECT_FALSE(workspace_->desktopEntry("../x"));
    EXPECT_FALSE(workspace_->desktopEntry(std::string_view("x\0y", 3)));
    EXPECT_TRUE(workspace_->entryLookups().empty());
}

}  // namespace
}  // namespace Platform
