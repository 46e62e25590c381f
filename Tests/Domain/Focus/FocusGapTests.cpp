#include "Domain/Focus/FocusEnding.hpp"
#include "Domain/Focus/FocusEvidence.hpp"
#include "Domain/Focus/FocusGap.hpp"

#include "FocusFixtures.hpp"

#include <gtest/gtest.h>

using namespace Domain;
using namespace Domain::Testing;

TEST(FocusGap, BridgeableLabels) {
    EXPECT_EQ(FocusGap::tolerance, 15);
    const std::pair<const char*, bool> labels[] = {
        {"excluded", true}, {"read_failure", true}, {"no_foreground", true}, {"noEvidence", true},
        {"unconfirmedMaterial", true}, {"sleep", false}, {"lock", false}, {"", false}, {"Excluded", false},
    };
    for (auto [label, bridgeable] : labels) {
        EXPECT_EQ(FocusGap::bridgeable(std::string_view(label)), bridgeable) << label;
    }

    const std::pair<std::vector<std::string>, bool> lists[] = {
        {{}, false},
        {{"read_failure", "no_foreground"}, true},
        {{"read_failure", "read_failure"}, true},
        {{"excluded"}, true},
        {{"read_failure", "noEvidence"}, false},
        {{"unconfirmedMaterial"}, false},
        {{"sleep"}, false},
    };
    for (const auto& [list, bridgeable] : lists) EXPECT_EQ(FocusGap::bridgeable(list), bridgeable) << list.size();
}

TEST(FocusEvidence, Prompts) {
    EXPECT_FALSE(FocusEvidence::prompt(std::nullopt));
    EXPECT_TRUE(FocusEvidence::prompt("com.apple.SecurityAgent"));
    EXPECT_TRUE(FocusEvidence::prompt("com.apple.UserNotificationCenter"));
    // This desktop's own prompts, by the ids the workspace layer gives them.
    EXPECT_TRUE(FocusEvidence::prompt("gcr-prompter"));
    EXPECT_TRUE(FocusEvidence::prompt("org.kde.polkit-kde-authentication-agent-1"));
    EXPECT_TRUE(FocusEvidence::prompt("pinentry-gnome3"));
    EXPECT_FALSE(FocusEvidence::prompt("com.apple.securityagent"));
    EXPECT_FALSE(FocusEvidence::prompt(""));
}

TEST(FocusEvidence, AbsentContexts) {
    const std::string sep = "\x1f";
    const struct {
        const char* name;
        std::optional<std::string> taskID;
        std::string title;
        std::string excerpt;
        bool absent;
    } cases[] = {
        {"no task", std::nullopt, "Notes", "", false},
        {"prompt, any excerpt", "com.apple.SecurityAgent" + sep + "window" + sep + "x", "Auth", "Enter password", true},
        {"prompt, identity holding a separator", "com.apple.SecurityAgent" + sep + "window" + sep + "a" + sep + "b",
         "t", "text", true},
        {"prompt, one separator", "com.apple.SecurityAgent" + sep + "window", "t", "", false},
        {"prompt, no separator", "com.apple.SecurityAgent", "t", "", false},
        {"app task, title and marker", "com.example" + sep + "app" + sep + "Notes", "Notes", "Notes [truncated]", true},
        {"app task, framed title", "com.example" + sep + "app" + sep + "Notes", "Notes", " Notes\n", true},
        {"app task, repeated title", "com.example" + sep + "app" + sep + "Notes", "Notes", "NotesNotes", true},
        {"app task, more text", "com.example" + sep + "app" + sep + "Notes", "Notes", "Notes: groceries", false},
        {"app task, other case", "com.example" + sep + "app" + sep + "Notes", "Notes", "notes", false},
        {"app task, empty title", "com.example" + sep + "app" + sep + "x", "", "some text", false},
        {"app task, empty title and blank excerpt", "com.example" + sep + "app" + sep + "x", "", " \n", true},
        {"window task, title only", "com.example" + sep + "window" + sep + "Notes", "Notes", "Notes", false},
        {"empty parts", sep + sep, "t", "t", false},
    };
    for (const auto& c : cases) {
        auto moment = context("m", c.taskID);
        moment.title = c.title;
        moment.excerpt = c.excerpt;
        EXPECT_EQ(FocusEvidence::absent(moment), c.absent) << c.name;
    }
}

TEST(FocusEnding, ComparesByCaseAndValue) {
    EXPECT_EQ(FocusEnding::away(at(5)), FocusEnding::away(at(5)));
    EXPECT_NE(FocusEnding::away(at(5)), FocusEnding::away(at(6)));
    EXPECT_NE(FocusEnding::away(at(5)), FocusEnding::switched(context("m")));
    EXPECT_EQ(FocusEnding::switched(context("m")), FocusEnding::switched(context("m")));
    EXPECT_NE(FocusEnding::switched(context("m")), FocusEnding::switched(context("n")));
}
