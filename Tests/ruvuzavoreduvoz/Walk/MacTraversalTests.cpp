#include "ruvuzavoreduvoz/Walk/MacTraversal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

TEST(MacTraversalTests, TellsTheEditorFamilyByItsLowerCasedName) {
    const std::pair<std::string_view, bool> cases[] = {
        {"Code", true},           {"Cursor", true},          {"code - insiders", true}, {"VSCodium", true},
        {"Windsurf Next", true},  {"trae", true},            {"visual studio code", false},
        {"codes", false},         {"Code-OSS", false},       {"", false},               {" code", false},
        {"code ", true},
    };
    for (const auto& [name, editor] : cases) EXPECT_EQ(MacTraversal::isVSCodeLike(name), editor) << name;
}

TEST(MacTraversalTests, RaisesTheDepthLimitToFortyForEditorsOnly) {
    MacTraversal editor;
    editor.isEditor = true;
    EXPECT_EQ(editor.maxDepth(35), 40);
    EXPECT_EQ(editor.maxDepth(50), 50);
    EXPECT_EQ(MacTraversal{}.maxDepth(35), 35);
    EXPECT_EQ(MacTraversal{}.maxDepth(3), 3);
}

TEST(MacTraversalTests, ReadsTerminalNamesFromLabels) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Terminal 2", "Terminal 2"},
        {"  Terminal 12\n", "Terminal 12"},
        {"Terminal 2, zsh Use \u2325F1 for help", "Terminal - zsh"},
        {"Terminal 3, fish Use ^F1 for help", "Terminal - fish"},
        {"Terminal 2, Use \u2325F1 for help", "Terminal 2"},  // nothing left after the comma
        {"Terminal 2,", "Terminal 2"},
        {"Terminal 2 zsh", std::nullopt},
        {"Terminal x", std::nullopt},  // no number
        {"Terminal \u0663", "Terminal \u0663"},  // any number character (Arabic-Indic three)
        {"bash Use \u2318K", "Terminal - bash"},
        {"my shell Use \u2318K", std::nullopt},  // a space in the name
        {"Terminal Use \u2318K", std::nullopt},
        {" Use \u2318K", std::nullopt},
        {std::string(40, 'a') + " Use ^C", "Terminal - " + std::string(40, 'a')},
        {std::string(41, 'a') + " Use ^C", std::nullopt},  // more than 40 bytes
        {"Terminal", std::nullopt},
        {"Problems", std::nullopt},
    };
    for (const auto& [label, name] : cases) EXPECT_EQ(MacTraversal::terminalName(label), name) << label;
}

// `count` plain groups, as ancestors.
std::vector<AccessibilityAncestor> groups(std::size_t count) {
    return std::vector<AccessibilityAncestor>(count, AccessibilityAncestor{.role = "AXGroup", .title = std::nullopt, .description = std::nullopt});
}

TEST(MacTraversalTests, NamesTheFocusedTerminalOnlyWellBelowAWebArea) {
    struct Case {
        std::string what;
        std::vector<AccessibilityAncestor> ancestors;
        std::optional<std::string> name;
    };
    std::vector<Case> cases;
    {
        auto list = groups(25);
        list[0].description = "Terminal 2";
        list[25 - 1].role = "AXWebArea";
        cases.push_back({"a named terminal, web area at 24", list, "Terminal 2"});
    }
    {
        auto list = groups(20);
        list[0].description = "Terminal 2";
        list[19].role = "AXWebArea";
        cases.push_back({"web area at 19", list, std::nullopt});
    }
    {
        auto list = groups(21);
        list[0].title = "bash Use \u2318K";
        list[20].role = "AXWebArea";
        cases.push_back({"title, web area at 20", list, "Terminal - bash"});
    }
    {
        auto list = groups(25);
        list[0].description = "zsh Use \u2318K";
        list[0].title = "Terminal 4";
        list[24].role = "AXWebArea";
        cases.push_back({"description before title", list, "Terminal - zsh"});
    }
    {
        auto list = groups(25);
        list[0].description = "nothing";
        list[2].title = "Terminal 5";
        list[24].role = "AXWebArea";
        cases.push_back({"the first name found upwards", list, "Terminal 5"});
    }
    {
        auto list = groups(25);
        list[3].role = "AXList";
        list[24].role = "AXWebArea";
        cases.push_back({"a list 21 steps below", list, "Terminal"});
    }
    {
        auto list = groups(25);
        list[4].role = "AXList";
        list[24].role = "AXWebArea";
        cases.push_back({"a list 20 steps below", list, "Terminal"});
    }
    {
        auto list = groups(25);
        list[5].role = "AXList";
        list[24].role = "AXWebArea";
        cases.push_back({"a list 19 steps below", list, std::nullopt});
    }
    {
        auto list = groups(25);
        list[0].role = "AXList";
        list[10].role = "AXList";
        list[24].role = "AXWebArea";
        cases.push_back({"the most recent list counts", list, std::nullopt});
    }
    {
        auto list = groups(25);
        list[0].description = "Terminal 2";
        list[10].role = "AXWindow";
        list[24].role = "AXWebArea";
        cases.push_back({"a window first", list, std::nullopt});
    }
    {
        auto list = groups(25);
        list[0].description = "Terminal 2";
        cases.push_back({"no web area", list, std::nullopt});
    }
    {
        auto list = groups(61);
        list[0].description = "Terminal 2";
        list[60].role = "AXWebArea";
        cases.push_back({"web area past the first 60", list, std::nullopt});
    }
    {
        auto list = groups(60);
        list[0].description = "Terminal 2";
        list[59].role = "AXWebArea";
        cases.push_back({"web area at 59", list, "Terminal 2"});
    }
    for (const Case& c : cases) EXPECT_EQ(MacTraversal::focusedTerminal(c.ancestors), c.name) << c.what;
}

TEST(MacTraversalTests, OnlyEditorsLookForTheirTerminal) {
    auto ancestors = groups(25);
    ancestors[0].description = "Terminal 2";
    ancestors[24].role = "AXWebArea";

    const MacTraversal editor("Cursor", ancestors);
    EXPECT_TRUE(editor.isEditor);
    EXPECT_EQ(editor.terminalTitle, "Terminal 2");

    const MacTraversal browser("Firefox", ancestors);
    EXPECT_FALSE(browser.isEditor);
    EXPECT_FALSE(browser.terminalTitle);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
