#include "ruvuzavoreduvoz/Walk/NotesTraversal.hpp"

#include "Platform/Accessibility/ScriptedAccessibility.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz {
namespace {

TEST(NotesTraversalTests, PutsTheNoteBodiesFirstAndKeepsEachGroupsOrder) {
    const std::map<std::string, std::optional<std::string>> identifiers{
        {"list", "Notes List"},
        {"body", "Note Body Scroll View"},
        {"folders", std::nullopt},
        {"second body", "Note Body Scroll View"},
        {"near miss", "note body scroll view"},
    };
    const auto identifier = [&](const std::string& child) { return identifiers.at(child); };
    EXPECT_EQ(NotesTraversal::order(std::vector<std::string>{"list", "body", "folders", "second body", "near miss"},
                                    identifier),
              (std::vector<std::string>{"body", "second body", "list", "folders", "near miss"}));
    EXPECT_EQ(NotesTraversal::order(std::vector<std::string>{"list", "folders"}, identifier),
              (std::vector<std::string>{"list", "folders"}));
    EXPECT_TRUE(NotesTraversal::order(std::vector<std::string>{}, identifier).empty());
}

TEST(NotesTraversalTests, ReadsALayerElementsIdentifierAsTextOrAddress) {
    Platform::ScriptedAccessibility layer;
    const auto application = layer.addApplication(501, "Notes");
    const auto window = layer.addElement(application, {{"AXRole", std::string("AXWindow")}});
    const auto split = layer.addElement(window, {{"AXRole", std::string("AXSplitGroup")}});
    const auto list = layer.addElement(split, {{"AXIdentifier", std::string("Notes List")}});
    const auto body = layer.addElement(
        split, {{"AXIdentifier", Platform::AccessibilityUrl{"Note Body Scroll View"}}});
    const auto plain = layer.addElement(split, {{"AXRole", std::string("AXGroup")}});

    EXPECT_EQ(NotesTraversal::identifier(layer, list), "Notes List");
    EXPECT_EQ(NotesTraversal::identifier(layer, body), "Note Body Scroll View");
    EXPECT_EQ(NotesTraversal::identifier(layer, plain), std::nullopt);

    const auto ordered = NotesTraversal::order(std::vector{list, body, plain}, [&](const Platform::AccessibilityElement& e) {
        return NotesTraversal::identifier(layer, e);
    });
    EXPECT_EQ(ordered, (std::vector{body, list, plain}));
}

}  // namespace
}  // namespace ruvuzavoreduvoz
