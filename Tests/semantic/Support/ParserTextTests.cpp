#include "semantic/Catalog/BuiltinAppProfile.hpp"
#include "semantic/Support/FamilyManifest.hpp"
#include "semantic/Support/ParserText.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace semantic {
namespace {

TEST(ParserText, CleanTrimsAndDropsBlankTexts) {
    EXPECT_EQ(clean(std::nullopt), std::nullopt);
    EXPECT_EQ(clean(" \n\t\u2028 "), std::nullopt);
    EXPECT_EQ(clean("  two words \n"), "two words");
    EXPECT_EQ(clean(std::optional<std::string>("x")), "x");
}

TEST(ParserText, BoundedCutsBetweenScalars) {
    struct Case {
        std::string text;
        std::int64_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"日本", 5, "日"},
        {"😀", 3, ""},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"e\u0301x", 2, "e"},  // may split a grapheme cluster, never a scalar
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(bounded(c.text, c.limit), c.expected) << c.text << " " << c.limit;
}

TEST(ParserText, FingerprintVectors) {
    EXPECT_EQ(fingerprint(std::vector<std::string>{}), "e3b0c44298fc1c149afbf4c8996fb924");
    EXPECT_EQ(fingerprint({"abc"}), "ce91dc5eec0139adf091900d225971d6");
    EXPECT_EQ(fingerprint({"a", "bc"}), "9a8acca1b6c6c0befd3fbc756aed625d");
    EXPECT_EQ(fingerprint({"ab", "c"}), "43ee655579de01ca739b3f95c1c2d3f4");
    EXPECT_EQ(fingerprint(std::vector<std::string>{"a", "bc"}), fingerprint({"a", "bc"}));
}

TEST(ParserText, KeyComponent) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Hello, World! 2024", "hello-world-2024"},
        {"--word--", "word"},
        {"a  b", "a-b"},
        {"a--b", "a--b"},
        {std::string(200, 'x'), std::string(96, 'x')},
        {"!?#*(", ""},
        {"Café au lait", "caf-au-lait"},
        {"v1.2_beta-3", "v1.2_beta-3"},
        {"日本語 notes", "notes"},
        {"x" + std::string(95, ' ') + "tail", "x"},  // only the first 96 scalars count
    };
    for (const auto& c : cases) EXPECT_EQ(keyComponent(c.text), c.expected) << c.text;
}

TEST(FamilyManifest, ListsTheFamilysCatalogEntriesInOrder) {
    const auto manifest =
        familyManifest(AppFamily::document, "family.document", "5", {SemanticKind::document}, 40);
    EXPECT_EQ(manifest.id, "family.document");
    EXPECT_EQ(manifest.parserVersion, "5");
    EXPECT_EQ(manifest.schemaVersion, 1);
    EXPECT_EQ(manifest.scope, ParserScope::family);
    EXPECT_EQ(manifest.platforms, (std::vector<Platform>{Platform::macos, Platform::windows, Platform::linux}));
    EXPECT_EQ(manifest.appVersion, AppVersionRequirement::any());
    EXPECT_EQ(manifest.supportedKinds, std::vector<SemanticKind>{SemanticKind::document});
    EXPECT_EQ(manifest.priority, 40);
    using enum AccessibilityAttribute;
    EXPECT_EQ(manifest.requiredAttributes, (std::vector<AccessibilityAttribute>{
                                               subrole, title, description, value, children, identifier,
                                               domIdentifier, domClasses}));
    auto has = [](const std::vector<std::string>& list, std::string_view text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    EXPECT_TRUE(has(manifest.appIDs, "md.obsidian"));
    for (const auto& entry : builtinAppProfiles())
        if (entry.id == "wikipedia") {
            for (const auto& text : entry.urlPatterns) EXPECT_FALSE(has(manifest.urlPatterns, text));
        }
    // The application ids start with those of the first document profile, "antigravityide".
    EXPECT_EQ(manifest.appIDs.front(), "com.google.antigravity-ide");

    const auto conversation =
        familyManifest(AppFamily::conversation, "family.conversation", "1", {SemanticKind::conversation}, 10);
    const auto& ids = conversation.appIDs;
    const auto codex = std::find(ids.begin(), ids.end(), "com.openai.codex");
    const auto chat = std::find(ids.begin(), ids.end(), "com.openai.chat");
    ASSERT_NE(codex, ids.end());
    ASSERT_NE(chat, ids.end());
    EXPECT_LT(codex, chat);
    // Entries are not deduplicated: the two ChatGPT profiles list the same executables.
    EXPECT_EQ(std::count(conversation.executables.begin(), conversation.executables.end(), "ChatGPT"), 2);
    EXPECT_TRUE(std::none_of(conversation.urlPatterns.begin(), conversation.urlPatterns.end(),
                             [](const std::string& text) { return text.find("ycombinator") != std::string::npos; }));
}

struct NodeFields {
    std::optional<std::string> text = std::nullopt;
    std::optional<std::string> title = std::nullopt;
    std::optional<std::string> value = std::nullopt;
    std::optional<std::string> description = std::nullopt;
    std::optional<std::string> identifier = std::nullopt;
    std::vector<std::string> classes = {};
};

SemanticNodeInput node(std::string role, NodeFields fields = {}) {
    SemanticNodeInput input;
    input.role = std::move(role);
    input.text = std::move(fields.text);
    input.title = std::move(fields.title);
    input.value = std::move(fields.value);
    input.description = std::move(fields.description);
    input.identifier = std::move(fields.identifier);
    input.classes = std::move(fields.classes);
    return input;
}

// A small window: a text area, a static text, a button with a static text inside, and a repeat.
class TreeReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SemanticTreeBuilder builder({.maxNodes = 100, .maxStringBytes = 10000, .maxClasses = 100});
        window = builder.push(std::nullopt, node("AXWindow", {.title = "  Inbox  "}));
        group = builder.push(window, node("AXGroup", {.identifier = "Message-Row-1",
                                      .classes = {"msg", "Bubble"}}));
        area = builder.push(group, node("AXTextArea", {.value = "first line\n\n  second line \nfirst line"}));
        staticText = builder.push(group, node("axstatictext", {.text = "third"}));
        button = builder.push(group, node("AXButton", {.title = "Reply"}));
        buttonLabel = builder.push(button, node("AXStaticText", {.text = "Reply"}));
        repeat = builder.push(group, node("AXStaticText", {.text = "third", .title = "Title", .value = " "}));
        again = builder.push(group, node("AXStaticText", {.text = "third"}));
        labelled = builder.push(window, node("AXImage", {.title = "Picture", .description = "  "}));
        tree = builder.finish();
    }

    SemanticTree tree;
    NodeId window, group, area, staticText, button, buttonLabel, repeat, again, labelled;
};

TEST_F(TreeReadingTest, RolesContentAndLabels) {
    EXPECT_TRUE(tree.roleIs(staticText, {"AXStaticText"}));
    EXPECT_TRUE(tree.roleIs(area, {"AXButton", "axtextarea"}));
    EXPECT_FALSE(tree.roleIs(area, {"AXButton"}));
    EXPECT_FALSE(tree.roleIs(NodeId(999), {"AXWindow"}));

    EXPECT_EQ(tree.content(repeat), std::nullopt);  // a blank value is present and wins
    EXPECT_EQ(tree.label(repeat), "Title");
    EXPECT_EQ(tree.content(area), "first line\n\n  second line \nfirst line");
    EXPECT_EQ(tree.label(labelled), std::nullopt);  // a blank description is present and wins
    EXPECT_EQ(tree.content(labelled), "Picture");
    EXPECT_EQ(tree.content(NodeId(999)), std::nullopt);
}

TEST_F(TreeReadingTest, TextLinesSkipButtonsAndRepeats) {
    EXPECT_EQ(tree.textLines(window, 1000, {}, false), "first line\nsecond line\nfirst line\nthird");
    EXPECT_EQ(tree.textLines(window, 1000, {"third"}, false), "first line\nsecond line\nfirst line");
    EXPECT_EQ(tree.textLines(window, 14, {}, false), "first line\nsec");
    EXPECT_EQ(tree.textLines(window, 0, {}, false), std::nullopt);
    // Starting at the button: its own label is not below another button.
    EXPECT_EQ(tree.textLines(button, 1000, {}, false), "Reply");
    EXPECT_EQ(tree.textLines(staticText, 1000, {}, false), std::nullopt);
    EXPECT_EQ(tree.textLines(staticText, 1000, {}, true), "third");
    EXPECT_EQ(tree.textLines(NodeId(999), 1000, {}, true), std::nullopt);
}

TEST_F(TreeReadingTest, AncestryTitlesAndMarkers) {
    EXPECT_TRUE(tree.below(buttonLabel, window));
    EXPECT_TRUE(tree.below(buttonLabel, button));
    EXPECT_FALSE(tree.below(button, button));
    EXPECT_FALSE(tree.below(window, buttonLabel));
    EXPECT_FALSE(tree.below(NodeId(999), window));

    EXPECT_EQ(tree.firstTitle(), "Inbox");

    EXPECT_TRUE(tree.marker(group, {"bubble"}));
    EXPECT_TRUE(tree.marker(group, {"nothing", "message-row"}));
    EXPECT_TRUE(tree.marker(group, {""}));  // ASCII: the empty marker is contained
    EXPECT_FALSE(tree.marker(group, {"thread"}));
    EXPECT_FALSE(tree.marker(window, {"msg"}));
    EXPECT_FALSE(tree.marker(NodeId(999), {""}));
}

TEST(TreeReading, FirstTitleSkipsBlankRootsAndNonAsciiMarkers) {
    SemanticTreeBuilder builder({.maxNodes = 10, .maxStringBytes = 1000, .maxClasses = 10});
    builder.push(std::nullopt, node("AXWindow", {.text = "ignored", .title = " "}));
    builder.push(std::nullopt, node("AXWindow", {.value = "Value title"}));
    const NodeId marked = builder.push(std::nullopt, node("AXGroup", {.classes = {"Überschrift"}}));
    const SemanticTree tree = builder.finish();
    EXPECT_EQ(tree.firstTitle(), "Value title");
    EXPECT_TRUE(tree.marker(marked, {"ÜBER"}));
    EXPECT_FALSE(tree.marker(marked, {""}));  // non-ASCII candidate: the empty marker is never contained
    EXPECT_EQ(SemanticTree().firstTitle(), std::nullopt);
}

TEST(ParserText, DecimalIntegersFitSixtyFourSignedBits) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", 9223372036854775807},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // an Arabic-Indic three: digits are ASCII only
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(decimalInteger(text), value) << text;
}

}  // namespace
}  // namespace semantic
