#include "semantic/Parsers/Apps/PosticoParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/Capture/CapturedNodeFlags.hpp"
#include "semantic/Parsers/ParserKit.hpp"
#include "semantic/Support/ParserText.hpp"

using namespace semantic;
using namespace semantic::testing;

namespace {

const PosticoParser posticoParser;
const std::string posticoDash = " \u2013 ";

AppIdentity postico(std::string appID = "at.eggerapps.Postico", semantic::Platform platform = semantic::Platform::linux) {
    AppIdentity app;
    app.platform = platform;
    app.appID = std::move(appID);
    app.displayName = "Postico";
    return app;
}

// The parts of a table window that a case may change.
struct Screen {
    std::string title = "users" + posticoDash + "mydb";
    std::vector<std::string> selectedRows = {"users"};
    std::vector<std::string> titleTexts = {};
    std::vector<std::string> switches = {"Content", "Structure", "DDL"};
    bool toolbarDisconnect = true;
    std::vector<std::string> beforeScroll = {"Tables", "Functions"};
    bool queries = true;
    std::vector<N> extra = {};
    std::string subrole = "AXStandardWindow";
};

N posticoSidebar(const Screen& s) {
    std::vector<N> rows;
    for (const std::string name : {"accounts", "users", "orders"}) {
        const bool selected = std::find(s.selectedRows.begin(), s.selectedRows.end(), name) != s.selectedRows.end();
        rows.push_back(N("AXRow", {.subrole = "AXOutlineRow", .flags = selected ? CapturedNodeFlags::selected : std::uint16_t(0)},
                         {N("AXStaticText", {.text = name})}));
    }
    std::vector<N> group;
    for (const std::string& box : s.beforeScroll) group.push_back(N("AXCheckBox", {.text = box}));
    group.push_back(N("AXScrollArea", {}, {N("AXOutline", {}, std::move(rows))}));
    if (s.queries) group.push_back(N("AXCheckBox", {.text = "Queries"}));
    return N("AXSplitGroup", {}, std::move(group));
}

SemanticTree tableWindow(const Screen& s) {
    std::vector<N> children;
    for (const std::string& text : s.titleTexts) children.push_back(N("AXStaticText", {.text = text}));
    children.push_back(N(s.toolbarDisconnect ? "AXToolbar" : "AXGroup", {}, {N("AXButton", {.text = "Disconnect"})}));
    children.push_back(posticoSidebar(s));
    for (const std::string& label : s.switches) children.push_back(N("AXRadioButton", {.text = label}));
    for (const N& node : s.extra) children.push_back(node);
    return tree({N("AXWindow", {.subrole = s.subrole, .title = s.title, .identifier = "PGEDatabaseWindow"},
                   std::move(children))});
}

ParseOutcome parseTree(const SemanticTree& t, const AppIdentity& app = postico()) {
    return runParser(posticoParser, contextFor(app, t), t);
}

SemanticTree serverList(bool manage = true, std::vector<N> extra = {}) {
    std::vector<N> children{N("AXButton", {.text = "New Server"})};
    if (manage) children.push_back(N("AXMenuButton", {.text = "Manage Servers"}));
    for (N& node : extra) children.push_back(std::move(node));
    return tree({N("AXWindow", {.subrole = "AXStandardWindow", .title = "Servers", .identifier = "PGEDatabaseWindow"},
                   std::move(children))});
}

TEST(PosticoParser, ManifestAndApplication) {
    const ParserManifest& m = posticoParser.manifest();
    EXPECT_EQ(m.id, "app.postico.connection");
    EXPECT_EQ(m.parserVersion, "1");
    EXPECT_EQ(m.platforms, (std::vector<semantic::Platform>{semantic::Platform::macos, semantic::Platform::linux}));
    EXPECT_EQ(m.appIDs, std::vector<std::string>{"at.eggerapps.Postico"});
    EXPECT_EQ(m.supportedKinds, std::vector<SemanticKind>{SemanticKind::page});
    EXPECT_EQ(m.priority, 110);

    EXPECT_TRUE(PosticoParser::matches(postico("AT.EGGERAPPS.postico")));
    EXPECT_TRUE(PosticoParser::matches(postico("at.eggerapps.Postico", semantic::Platform::macos)));
    EXPECT_FALSE(PosticoParser::matches(postico("at.eggerapps.Postico", semantic::Platform::windows)));
    EXPECT_FALSE(PosticoParser::matches(postico("at.eggerapps.Postico2")));
    EXPECT_EQ(parseTree(serverList(), postico("com.example.db")).outcomeCase(), ParseOutcome::Case::notHandled);
}

TEST(PosticoParser, ServerList) {
    const ParseOutcome outcome = parseTree(serverList());
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.localID, "servers");
    EXPECT_EQ(item.kind, SemanticKind::page);
    EXPECT_EQ(item.itemKey, "postico:servers");
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "数据库连接列表");
    EXPECT_EQ(item.body, std::nullopt);
    EXPECT_EQ(item.metadata, (std::map<std::string, std::string>{
                                 {"app", "Postico"}, {"surface", "server_list"}, {"content", "unavailable"}}));
    EXPECT_EQ(item.sourceNodes, std::vector<NodeId>{NodeId(0)});

    // Without "Manage Servers" it is no server list, and without a table screen nobody's.
    EXPECT_EQ(parseTree(serverList(false)).outcomeCase(), ParseOutcome::Case::notHandled);
    // A sheet or a dialog anywhere below the window.
    EXPECT_EQ(parseTree(serverList(true, {N("AXSheet")})).outcomeCase(), ParseOutcome::Case::notHandled);
    EXPECT_EQ(parseTree(serverList(true, {N("AXGroup", {}, {N("AXGroup", {.subrole = "AXDialog"})})})).outcomeCase(),
              ParseOutcome::Case::notHandled);
}

TEST(PosticoParser, TableFromTheSelectedRow) {
    const SemanticTree t = tableWindow({});
    const ParseOutcome outcome = parseTree(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    const SemanticItem& item = outcome.items().front();
    EXPECT_EQ(item.localID, "table");
    EXPECT_EQ(item.itemKey, "postico:table-name:930225c4f793efe3baeb8c7d324de1bb");
    EXPECT_EQ(item.itemKey, "postico:table-name:" + fingerprint({"mydb", "users"}));
    EXPECT_EQ(item.identityQuality, IdentityQuality::derived);
    EXPECT_EQ(item.title, "users" + posticoDash + "mydb");
    EXPECT_EQ(item.metadata, (std::map<std::string, std::string>{{"app", "Postico"},
                                                                 {"surface", "table"},
                                                                 {"connection_name", "mydb"},
                                                                 {"object_name", "users"},
                                                                 {"identity_basis", "connection_name"},
                                                                 {"content", "unavailable"}}));
    const NodeId row = nodeWith(t, "AXStaticText", "users");
    EXPECT_EQ(item.sourceNodes, (std::vector<NodeId>{NodeId(0), *t.parent(row), row}));
}

TEST(PosticoParser, TableFromTheTitleTexts) {
    Screen s;
    s.selectedRows = {};
    s.titleTexts = {"users", "mydb"};
    const SemanticTree t = tableWindow(s);
    const ParseOutcome outcome = parseTree(t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().front().itemKey, "postico:table-name:930225c4f793efe3baeb8c7d324de1bb");
    EXPECT_EQ(outcome.items().front().sourceNodes, (std::vector<NodeId>{NodeId(0), NodeId(1), NodeId(2)}));
    // Both together when they agree: the window, the title texts, then the row and its text.
    s.selectedRows = {"users"};
    const ParseOutcome both = parseTree(tableWindow(s));
    ASSERT_EQ(both.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(both.items().front().sourceNodes.size(), 5u);
}

TEST(PosticoParser, IncompleteScreensAreNotHandled) {
    const auto with = [](auto change) {
        Screen s;
        change(s);
        return s;
    };
    const std::pair<std::string, Screen> cases[] = {
        {"two selected rows", with([](Screen& s) { s.selectedRows = {"users", "orders"}; })},
        {"no row and no title texts", with([](Screen& s) { s.selectedRows = {}; })},
        {"title texts without DDL",
         with([](Screen& s) { s.titleTexts = {"users", "mydb"}, s.switches = {"Content", "Structure"}; })},
        {"title texts without a toolbar Disconnect",
         with([](Screen& s) { s.titleTexts = {"users", "mydb"}, s.toolbarDisconnect = false; })},
        {"title texts that disagree with the window",
         with([](Screen& s) { s.titleTexts = {"users", "otherdb"}; })},
        {"title texts that disagree with the row",
         with([](Screen& s) { s.titleTexts = {"orders", "mydb"}, s.title = "orders" + posticoDash + "mydb"; })},
        {"one title text", with([](Screen& s) { s.titleTexts = {"users"}; })},
        {"three title texts", with([](Screen& s) { s.titleTexts = {"users", "mydb", "x"}; })},
        {"connection of spaces", with([](Screen& s) { s.title = "users" + posticoDash + "   "; })},
        {"window title of another object", with([](Screen& s) { s.title = "orders" + posticoDash + "mydb"; })},
        {"hyphen instead of en dash", with([](Screen& s) { s.title = "users - mydb"; })},
        {"check boxes not directly before the outline",
         with([](Screen& s) { s.beforeScroll = {"Tables", "Functions", "Views"}; })},
        {"check boxes swapped", with([](Screen& s) { s.beforeScroll = {"Functions", "Tables"}; })},
        {"no Queries check box", with([](Screen& s) { s.queries = false; })},
        {"an open sheet", with([](Screen& s) { s.extra = {N("AXSheet")}; })},
        {"a dialog", with([](Screen& s) { s.extra = {N("AXDialog")}; })},
        {"a second window", with([](Screen& s) { s.extra = {N("AXWindow")}; })},
        {"another window subrole", with([](Screen& s) { s.subrole = "AXFloatingWindow"; })},
    };
    for (const auto& [name, screen] : cases) {
        EXPECT_EQ(parseTree(tableWindow(screen)).outcomeCase(), ParseOutcome::Case::notHandled) << name;
    }
    // The connection name is trimmed.
    const ParseOutcome padded = parseTree(tableWindow(with([](Screen& s) { s.title = "users" + posticoDash + " mydb  "; })));
    ASSERT_EQ(padded.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(padded.items().front().metadata.at("connection_name"), "mydb");
}

TEST(PosticoParser, TableWindowFixture) {
    CapturedWindow window = loadWindow("app-postico-table");
    window.app.platform = semantic::Platform::linux;
    const SemanticTree t = window.tree();
    const ParseOutcome outcome = runParser(posticoParser, window.context(t), t);
    ASSERT_EQ(outcome.outcomeCase(), ParseOutcome::Case::handled);
    EXPECT_EQ(outcome.items().front().itemKey, "postico:table-name:" + fingerprint({"harbour_db", "users"}));
    EXPECT_EQ(outcome.items().front().metadata.at("object_name"), "users");
}

SemanticItem selectedItem(const SemanticTree& t) { return parseTree(t).items().front(); }

TEST(PosticoParser, ActivityCountsForTheConnection) {
    const auto describe = [](const std::optional<ActivityPolicy>& policy) -> std::string {
        if (!policy) return "none";
        EXPECT_EQ(policy->sourceName, "Postico");
        EXPECT_FALSE(policy->requiresPlayback);
        const auto& a = policy->attribution;
        switch (a.attributionCase()) {
        case ActivityPolicy::Attribution::Case::object: return a.identity() + "|" + a.title();
        case ActivityPolicy::Attribution::Case::automatic: return "automatic";
        case ActivityPolicy::Attribution::Case::omit: return "omit";
        }
        return "";
    };
    const SemanticItem users = selectedItem(tableWindow({}));
    Screen orders;
    orders.selectedRows = {"orders"};
    orders.title = "orders" + posticoDash + "mydb";
    const SemanticItem ordersItem = selectedItem(tableWindow(orders));
    const SemanticItem servers = selectedItem(serverList());
    const std::string connection = "postico:connection-name:bcf7a0a2f0186307e7be55077726c5d4|mydb";

    struct Case {
        std::string name;
        std::optional<SemanticItem> selected;
        std::string window;
        std::string expected;
    };
    SemanticItem foreign = users;
    foreign.metadata["app"] = "Other";
    SemanticItem blankConnection = users;
    blankConnection.metadata["connection_name"] = "  ";
    SemanticItem noConnection = users;
    noConnection.metadata.erase("connection_name");
    SemanticItem untitled = users;
    untitled.title.reset();
    const Case cases[] = {
        {"no selection", std::nullopt, "Servers", "automatic"},
        {"server list", servers, "Servers", "postico:servers|数据库连接列表"},
        {"server list under another title", servers, "Postico", "automatic"},
        {"a table", users, "users" + posticoDash + "mydb", connection},
        {"another table of the same connection", ordersItem, "orders" + posticoDash + "mydb", connection},
        {"a table whose title is not the window's", users, "orders" + posticoDash + "mydb", "automatic"},
        {"an item of another application", foreign, "users" + posticoDash + "mydb", "automatic"},
        {"a blank connection", blankConnection, "users" + posticoDash + "mydb", "automatic"},
        {"no connection", noConnection, "users" + posticoDash + "mydb", "automatic"},
        {"no title", untitled, "users" + posticoDash + "mydb", "automatic"},
    };
    for (const Case& c : cases) {
        ActivityInput input = activityFor(postico(), c.window);
        input.selected = c.selected;
        EXPECT_EQ(describe(posticoParser.activity(input)), c.expected) << c.name;
    }
    EXPECT_EQ(describe(posticoParser.activity(activityFor(postico("com.example.db"), "Servers"))), "none");

    EXPECT_EQ(posticoParser.activityKind(postico(), "postico:servers", {}), ActivityKind::hidden());
    EXPECT_EQ(posticoParser.activityKind(postico(), "postico:connection-name:abc", {}), ActivityKind::hidden());
    EXPECT_EQ(posticoParser.activityKind(postico(), "postico:table-name:abc", {}), std::nullopt);
    EXPECT_EQ(posticoParser.activityKind(postico("com.example.db"), "postico:servers", {}), std::nullopt);
}

}  // namespace
