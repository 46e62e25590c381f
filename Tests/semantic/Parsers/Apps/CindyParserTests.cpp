#include "semantic/Parsers/Apps/CindyParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Parsers/ParserKit.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const CindyParser cindyParser;
const std::string lower = "0b9c6a3e-1f2d-4c5b-8a7e-6d5c4b3a2f10";
const std::string upper = "0B9C6A3E-1F2D-4C5B-8A7E-6D5C4B3A2F10";
const std::string cindyPage = "file:///Applications/Cindy.app/Contents/Resources/app.asar/.vite/renderer/main_window/index.html";
const std::string key = "cindy:conversation:" + upper;

AppIdentity cindy(std::string appID = "com.xd.cindy") {
    AppIdentity app;
    app.platform = semantic::Platform::macos;
    app.appID = std::move(appID);
    app.displayName = "Cindy";
    return app;
}

std::string cindyMeta(const SemanticItem& item, const std::string& k) {
    const auto found = item.metadata.find(k);
    return found == item.metadata.end() ? std::string("<none>") : found->second;
}

N cindyText(std::string value) { return N("AXStaticText", {.value = std::move(value)}); }
N turn(std::vector<N> children) { return N("AXGroup", {.classes = {"scroll-mt-20", "group"}}, std::move(children)); }
N timeGroup(std::string label) { return N("AXGroup", {.classes = {"AXTimeGroup"}}, {cindyText(std::move(label))}); }

struct Chat {
    std::string url = cindyPage + "#/cc-agent/" + lower + "/";
    std::optional<std::string> title = "Tide importer";
    bool dropArea = true;
    std::vector<N> turns = {};
    int mains = 1;
    std::string mainClass = "AXLandmarkMain";
};

SemanticTree cindyBuild(const Chat& c) {
    std::vector<N> main;
    if (c.title) main.push_back(N("AXGroup", {.classes = {"AXSectionHeader"}}, {cindyText(*c.title)}));
    if (c.dropArea) main.push_back(N("AXGroup", {.description = "Chat file drop area"}, c.turns));
    std::vector<N> content;
    for (int i = 0; i < c.mains; ++i) content.push_back(N("AXGroup", {.classes = {c.mainClass}}, main));
    return tree({N("AXWindow", {.title = "Cindy"}, {N("AXWebArea", {.url = c.url}, content)})});
}

ParseOutcome parseChat(const Chat& c, const AppIdentity& app = cindy()) {
    const SemanticTree t = cindyBuild(c);
    return runParser(cindyParser, contextFor(app, t), t);
}

TEST(CindyParser, Manifest) {
    const ParserManifest& m = cindyParser.manifest();
    EXPECT_EQ(m.id, "app.cindy.conversation");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"com.xd.cindy"});
    EXPECT_EQ(m.supportedKinds, (std::vector<SemanticKind>{SemanticKind::conversation, SemanticKind::message}));
    EXPECT_EQ(m.priority, 110);
}

TEST(CindyParser, ThePageAddressNamesTheChat) {
    const std::pair<std::string, bool> cases[] = {
        {cindyPage + "#/cc-agent/" + lower + "/", true},
        {cindyPage + "#cc-agent/" + upper, true},
        {cindyPage + "#//cc-agent//" + lower, true},
        {cindyPage + "#/cc-agent/" + lower + "/files", false},
        {cindyPage + "#/agent/" + lower, false},
        {cindyPage + "#/cc-agent/not-a-uuid", false},
        {cindyPage + "#/cc-agent", false},
        {cindyPage, false},
        {"file://host/Applications/Cindy.app/Contents/Resources/app.asar/.vite/renderer/main_window/index.html#/cc-agent/" + lower,
         false},
        {"file:///Applications/Cindy.app/Contents/Resources/app.asar/renderer/index.html#/cc-agent/" + lower, false},
        {"https://cindy.example.com/main_window/index.html#/cc-agent/" + lower, false},
    };
    for (const auto& [url, handled] : cases) {
        const ParseOutcome outcome = parseChat({.url = url});
        ASSERT_EQ(outcome.outcomeCase() == ParseOutcome::Case::handled, handled) << url;
        if (handled) {
            EXPECT_EQ(outcome.items().front().itemKey, key) << url;
        }
    }
    EXPECT_EQ(parseChat({}, cindy("com.xd.Cindy")).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(CindyParser, MainRegionTitleAndDropArea) {
    EXPECT_EQ(parseChat({.mains = 2}).outcomeCase(), ParseOutcome::Case::empty);
    EXPECT_EQ(parseChat({.mains = 0}).outcomeCase(), ParseOutcome::Case::empty);

    const SemanticTree t = cindyBuild({.dropArea = false, .mainClass = "axlandmarkmain"});
    const ParseOutcome alone = runParser(cindyParser, contextFor(cindy(), t), t);
    ASSERT_EQ(alone.outcomeCase(), ParseOutcome::Case::handled);
    ASSERT_EQ(alone.items().size(), 1u);
    const SemanticItem& conversation = alone.items().front();
    EXPECT_EQ(conversation.localID, "conversation");
    EXPECT_EQ(conversation.identityQuality, IdentityQuality::stable);
    EXPECT_EQ(conversation.title, "Tide importer");
    EXPECT_EQ(conversation.metadata, (std::map<std::string, std::string>{
                                         {"app", "Cindy"}, {"surface", "chat"}, {"identity_basis", "internal_session_id"}}));
    EXPECT_EQ(conversation.sourceNodes, (std::vector<NodeId>{NodeId(1), NodeId(2)}));

    const ParseOutcome untitled = parseChat({.title = std::nullopt});
    EXPECT_EQ(untitled.items().front().title, "Cindy");
    EXPECT_EQ(cindyMeta(untitled.items().front(), "title_source"), "fallback");
    const ParseOutcome long_ = parseChat({.title = std::string(2000, 't')});
    EXPECT_EQ(long_.items().front().title->size(), 1024u);
}

TEST(CindyParser, TurnsBecomeMessages) {
    Chat chat;
    chat.turns = {
        turn({timeGroup("9:41"), cindyText("First line"), cindyText("First line"), cindyText("Second line"),
              N("AXButton", {}, {cindyText("Copy")}), N("AXPopUpButton", {}, {cindyText("Sonnet")})}),
        turn({N("AXMenuItem", {}, {cindyText("Only a menu")}), timeGroup("9:42")}),
        turn({timeGroup(std::string(200, '9')), N("AXTextArea", {.value = "  Reply  "})}),
    };
    const ParseOutcome outcome = parseChat(chat);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].localID, "message-0");
    EXPECT_EQ(items[1].parentLocalID, "conversation");
    EXPECT_EQ(items[1].itemKey, key + ":message:0");
    EXPECT_EQ(items[1].identityQuality, IdentityQuality::ephemeral);
    EXPECT_EQ(items[1].body, "First line\nSecond line");
    EXPECT_EQ(cindyMeta(items[1], "raw_time_label"), "9:41");
    // The turn of controls only takes no position.
    EXPECT_EQ(items[2].localID, "message-1");
    EXPECT_EQ(items[2].itemKey, key + ":message:1");
    EXPECT_EQ(items[2].body, "Reply");
    EXPECT_EQ(cindyMeta(items[2], "raw_time_label"), std::string(120, '9'));
    EXPECT_EQ(cindyMeta(items[0], "content_status"), "<none>");
}

TEST(CindyParser, LimitsMarkTheChatPartial) {
    const auto turns = [](int count, std::size_t bytes) {
        std::vector<N> list;
        for (int i = 0; i < count; ++i) list.push_back(turn({cindyText(std::to_string(1000 + i) + std::string(bytes, 'w'))}));
        return list;
    };
    const ParseOutcome sixtyFour = parseChat({.turns = turns(64, 10)});
    EXPECT_EQ(sixtyFour.items().size(), 64u);
    EXPECT_EQ(cindyMeta(sixtyFour.items().front(), "content_status"), "partial");
    const ParseOutcome sixtyThree = parseChat({.turns = turns(63, 10)});
    EXPECT_EQ(sixtyThree.items().size(), 64u);
    EXPECT_EQ(cindyMeta(sixtyThree.items().front(), "content_status"), "<none>");

    // Bodies of 10,004 bytes: the fifth is cut to what is left of 40960, the sixth ends the parse.
    const ParseOutcome budget = parseChat({.turns = turns(6, 10'000)});
    const auto& items = budget.items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[5].body->size(), 40960u - 4 * 10'004u);
    EXPECT_EQ(cindyMeta(items.front(), "content_status"), "partial");
}

TEST(CindyParser, ChatFixture) {
    const CapturedWindow window = loadWindow("app-cindy-chat");
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(cindyParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const auto& items = outcome.items();
    ASSERT_EQ(items.size(), 41u);
    EXPECT_EQ(items.front().itemKey, key);
    EXPECT_EQ(items.front().title, "Tide table importer");
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(items[i].body->find("Copy"), std::string::npos);
        EXPECT_EQ(items[i].body->find("Sonnet"), std::string::npos);
        EXPECT_NE(cindyMeta(items[i], "raw_time_label"), "<none>");
    }
}

TEST(CindyParser, Activity) {
    using Case = ActivityPolicy::Attribution::Case;
    ActivityInput bare = activityFor(cindy(), "Cindy");
    EXPECT_EQ(cindyParser.activity(bare)->attribution.attributionCase(), Case::omit);
    ActivityInput withPath = bare;
    withPath.documentPath = "/tmp/a";
    EXPECT_EQ(cindyParser.activity(withPath)->attribution.attributionCase(), Case::automatic);
    ActivityInput withSelection = bare;
    withSelection.selected = SemanticItem{};
    EXPECT_EQ(cindyParser.activity(withSelection)->attribution.attributionCase(), Case::automatic);
    EXPECT_EQ(cindyParser.activity(withSelection)->sourceName, std::nullopt);
    EXPECT_EQ(cindyParser.activity(activityFor(cindy("com.xd.other"), "Cindy")), std::nullopt);
}

}  // namespace
