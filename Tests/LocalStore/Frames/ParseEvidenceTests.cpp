#include "LocalStore/Frames/ParseEvidence.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

#include <gtest/gtest.h>

#include <set>

namespace LocalStore {
namespace {

using semantic::NodeId;
using semantic::SemanticItem;
using semantic::SemanticKind;

// window(0) > pane(1) > line(2); window(0) > side(3) > send(4). `flagged` carries `flags`.
semantic::SemanticTree treeWith(std::optional<std::uint32_t> flagged, std::uint16_t flags) {
    semantic::SemanticTreeBuilder builder({.maxNodes = 100, .maxStringBytes = 10000, .maxClasses = 10});
    const auto node = [&](std::optional<NodeId> parent, std::uint32_t index, std::string role,
                          std::optional<std::string> identifier) {
        semantic::SemanticNodeInput input;
        input.role = std::move(role);
        input.identifier = std::move(identifier);
        if (flagged == index) input.flags = flags;
        return builder.push(parent, input);
    };
    const NodeId window = node(std::nullopt, 0, "AXWindow", std::nullopt);
    const NodeId pane = node(window, 1, "AXGroup", "pane");
    node(pane, 2, "AXStaticText", "line");
    const NodeId side = node(window, 3, "AXGroup", "side");
    node(side, 4, "AXButton", "send");
    return builder.finish();
}

SemanticItem item(std::string localID, SemanticKind kind, std::vector<std::uint32_t> sources,
                  std::optional<std::string> parent = std::nullopt, std::map<std::string, std::string> metadata = {}) {
    SemanticItem result;
    result.localID = std::move(localID);
    result.parentLocalID = std::move(parent);
    result.kind = kind;
    result.itemKey = "key " + result.localID;
    result.metadata = std::move(metadata);
    for (const std::uint32_t source : sources) result.sourceNodes.push_back(NodeId(source));
    return result;
}

// A click on the element with `automationID`, in the editor's window `windowID`.
ruvuzavoreduvoz::UiEvent click(std::optional<std::string> automationID, std::string windowID = "w1",
                               ruvuzavoreduvoz::EventType type = ruvuzavoreduvoz::EventType::click) {
    ruvuzavoreduvoz::EventData data;
    data.eventType = type;
    return ruvuzavoreduvoz::UiEvent({.timestamp = Platform::Instant(1000),
                                     .relativeMS = 0,
                                     .data = data,
                                     .appName = "Editor",
                                     .appID = "org.example.editor",
                                     .windowTitle = "Report",
                                     .browserURL = std::nullopt,
                                     .element = ruvuzavoreduvoz::ElementContext({.role = "AXButton",
                                                                                 .name = std::nullopt,
                                                                                 .value = std::nullopt,
                                                                                 .description = std::nullopt,
                                                                                 .automationID = automationID,
                                                                                 .bounds = std::nullopt,
                                                                                 .ancestors = std::nullopt}),
                                     .windowID = std::move(windowID)});
}

struct Case {
    const char* name;
    std::optional<std::uint32_t> flagged;
    std::uint16_t flags;
    std::vector<ruvuzavoreduvoz::UiEvent> interactions;
    std::vector<SemanticItem> items;
    std::set<std::string> expected;
};

TEST(ParseEvidence, SelectsTheRootsThatHoldTheEvidence) {
    const SemanticItem conversation = item("c", SemanticKind::conversation, {1});
    const SemanticItem message = item("m", SemanticKind::message, {2}, "c");
    const SemanticItem sidebar = item("s", SemanticKind::document, {3});
    const std::vector<Case> cases{
        {"focused node under a message selects its conversation", 2, 0x08, {}, {conversation, message, sidebar}, {"c"}},
        {"selected node counts like a focused one", 2, 0x10, {}, {conversation, message, sidebar}, {"c"}},
        {"a node's own flag selects an item whose source is that node", 1, 0x18, {}, {conversation, sidebar}, {"c"}},
        {"other flag bits are no evidence", 2, 0x07, {}, {conversation, message, sidebar}, {}},
        {"evidence above the source nodes does not count", 0, 0x08, {}, {conversation, sidebar}, {}},
        {"a click in the scene names a node by its identifier", std::nullopt, 0, {click("send")},
         {conversation, message, sidebar}, {"s"}},
        {"a click in another window is ignored", std::nullopt, 0, {click("send", "w2")}, {conversation, sidebar}, {}},
        {"a click without automation id is ignored", std::nullopt, 0, {click(std::nullopt)}, {conversation, sidebar},
         {}},
        {"an event that is no click is ignored", std::nullopt, 0,
         {click("send", "w1", ruvuzavoreduvoz::EventType::key)}, {conversation, sidebar}, {}},
        {"flags and clicks together select both roots", 2, 0x08, {click("send")}, {conversation, message, sidebar},
         {"c", "s"}},
        {"a message root is never selected", 2, 0x08, {}, {item("m", SemanticKind::message, {1})}, {}},
        {"a view root is never selected", 2, 0x08, {},
         {item("c", SemanticKind::conversation, {1}, std::nullopt, {{"view", "list"}}), message}, {}},
        {"a parent outside the items ends the walk", 2, 0x08, {}, {item("x", SemanticKind::document, {2}, "ghost")},
         {"x"}},
        {"a parent cycle still yields a root", 2, 0x08, {},
         {item("a", SemanticKind::document, {2}, "b"), item("b", SemanticKind::document, {0}, "a")}, {"a", "b"}},
        {"items without source nodes contribute nothing", 2, 0x08, {}, {item("c", SemanticKind::conversation, {})},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const semantic::SemanticTree tree = treeWith(c.flagged, c.flags);
        const std::unordered_set<std::string> roots = ParseEvidence::selectedRoots(
            tree, c.items, std::string("org.example.editor"), "Report", std::string("w1"), c.interactions);
        EXPECT_EQ(std::set<std::string>(roots.begin(), roots.end()), c.expected);
    }
}

}  // namespace
}  // namespace LocalStore
