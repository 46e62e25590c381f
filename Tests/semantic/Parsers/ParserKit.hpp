#pragma once

// The test kit of the parsers: a compact tree builder for case tables, parse contexts and activity
// inputs, and a runner that checks every handled answer the way the runtime does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.hpp"
#include "semantic/Activity/ActivityInput.hpp"
#include "semantic/Parsing/SemanticParser.hpp"
#include "semantic/Parsing/ProjectionError.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"
#include "semantic/Parsers/WindowFixture.hpp"

namespace semantic::testing {

// The attributes of one node; every field may be left out.
struct Attrs {
    std::optional<std::string> subrole = std::nullopt;
    std::optional<std::string> text = std::nullopt;
    std::optional<std::string> title = std::nullopt;
    std::optional<std::string> value = std::nullopt;
    std::optional<std::string> description = std::nullopt;
    std::optional<std::string> identifier = std::nullopt;
    std::optional<std::string> domIdentifier = std::nullopt;
    std::optional<std::string> url = std::nullopt;
    std::vector<std::string> classes = {};
    std::uint16_t flags = 0;
    std::optional<NodeBounds> bounds = std::nullopt;
};

// One node with its subtree: N("AXWebArea", {.text = "Page", .url = "https://a.example/"}, {...}).
struct N {
    N(std::string role, Attrs attrs = {}, std::vector<N> children = {})
        : role(std::move(role)), attrs(std::move(attrs)), children(std::move(children)) {}

    std::string role;
    Attrs attrs;
    std::vector<N> children;
};

namespace detail {
inline void push(SemanticTreeBuilder& builder, std::optional<NodeId> parent, const N& node) {
    SemanticNodeInput input;
    input.role = node.role;
    input.subrole = node.attrs.subrole;
    input.text = node.attrs.text;
    input.title = node.attrs.title;
    input.value = node.attrs.value;
    input.description = node.attrs.description;
    input.identifier = node.attrs.identifier;
    input.domIdentifier = node.attrs.domIdentifier;
    input.url = node.attrs.url;
    input.classes = node.attrs.classes;
    input.flags = node.attrs.flags;
    input.bounds = node.attrs.bounds;
    const NodeId id = builder.push(parent, input);
    for (const N& child : node.children) push(builder, id, child);
}
}  // namespace detail

// The tree of the roots, in document order (the first root is node 0), under the runtime budget.
inline SemanticTree tree(const std::vector<N>& roots) {
    SemanticTreeBuilder builder(runtimeTreeBudget);
    for (const N& root : roots) detail::push(builder, std::nullopt, root);
    return builder.finish();
}

// The first node in document order with this role and, when given, this text; fails the test when
// there is none.
inline NodeId nodeWith(const SemanticTree& tree, std::string_view role, std::optional<std::string_view> text = {}) {
    for (NodeId id : tree.allNodes()) {
        if (tree.role(id) == role && (!text || tree.text(id) == *text)) return id;
    }
    ADD_FAILURE() << "no node " << role << " " << text.value_or("");
    return NodeId(NodeId::none);
}

// The Chrome identity as captured on Linux (the desktop-entry id is mapped to Chrome's identifier).
inline AppIdentity chromeApp(std::optional<std::string> browserURL, semantic::Platform platform = semantic::Platform::linux) {
    AppIdentity app;
    app.platform = platform;
    app.appID = "com.google.Chrome";
    app.executable = "/opt/google/chrome/chrome";
    app.displayName = "Google Chrome";
    app.browserURL = std::move(browserURL);
    return app;
}

inline ParseContext contextFor(AppIdentity app, const SemanticTree& tree) {
    ParseContext context;
    context.frameID = 7;
    context.capturedAtUnixMS = 1'765'584'000'000;
    context.utcOffsetMinutes = 60;
    context.localeHint = "en_GB";
    context.app = std::move(app);
    context.inputContentHash = tree.structuralFingerprint();
    return context;
}

inline ActivityInput activityFor(AppIdentity app, std::string window, std::optional<std::string> url = {},
                                 std::vector<SemanticItem> items = {}) {
    ActivityInput input;
    input.app = std::move(app);
    input.window = std::move(window);
    input.url = std::move(url);
    input.items = std::move(items);
    return input;
}

// Runs the parser as the registry would: its own answer, and for a handled answer also
// parseValidated with the runtime's output budget, which must accept the same items. A parser that
// throws fails the test (parsers never throw for a frame).
inline ParseOutcome runParser(const SemanticParser& parser, const ParseContext& context, const SemanticTree& tree) {
    try {
        ParseOutcome outcome = parser.parse(context, tree);
        const ValidatedParseOutcome validated = parser.parseValidated(context, tree, runtimeOutputBudget);
        EXPECT_EQ(static_cast<int>(validated.outcomeCase()), static_cast<int>(outcome.outcomeCase()));
        if (outcome.outcomeCase() == ParseOutcome::Case::handled && validated.projection()) {
            EXPECT_EQ(validated.projection()->items(), outcome.items());
        }
        return outcome;
    } catch (const ProjectionError& error) {
        ADD_FAILURE() << parser.manifest().id << " output refused: " << error.description();
    } catch (const ::Platform::Error& error) {
        ADD_FAILURE() << parser.manifest().id << " threw " << error.domain() << ": " << error.message();
    } catch (const std::exception& error) {
        ADD_FAILURE() << parser.manifest().id << " threw " << error.what();
    }
    return ParseOutcome::notHandled();
}

}  // namespace semantic::testing
