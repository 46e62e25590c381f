// Tests spell out only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "semantic/FakeParser.hpp"
#include "semantic/Registry/ParserRegistry.hpp"
#include "semantic/Registry/RegistryError.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

using namespace semantic;
using semantic::testing::FakeParser;
using semantic::testing::item;
using semantic::testing::manifestFor;

namespace {

constexpr OutputBudget parserRegistryRuntimeBudget{
    .maxItems = 256, .maxTextBytes = 65536, .maxSourceNodesPerItem = 32, .maxMetadataEntriesPerItem = 32};

AppIdentity appNamed(std::string appID) {
    return AppIdentity{.platform = semantic::Platform::macos, .appID = std::move(appID), .displayName = "App"};
}

std::shared_ptr<FakeParser> fake(ParserManifest manifest, ParseOutcome outcome = ParseOutcome::notHandled()) {
    return std::make_shared<FakeParser>(std::move(manifest), std::move(outcome));
}

std::vector<std::string> parserRegistryIds(const std::vector<ParserRegistry::Parser>& parsers) {
    std::vector<std::string> result;
    for (const auto& parser : parsers) result.push_back(parser->manifest().id);
    return result;
}

RegistryError registrationError(ParserRegistry& registry, ParserManifest manifest) {
    try {
        registry.registerParser(fake(std::move(manifest)));
    } catch (const RegistryError& error) {
        return error;
    }
    ADD_FAILURE() << "registration succeeded";
    return RegistryError::invalidManifest("");
}

}  // namespace

TEST(ParserRegistry, RegistrationRefusesInvalidManifestsAndKeepsEarlierEntries) {
    ParserRegistry registry;
    registry.registerParser(fake(manifestFor("first")));

    auto with = [](auto change) {
        ParserManifest manifest = manifestFor("p");
        change(manifest);
        return manifest;
    };
    struct Case {
        const char* name;
        ParserManifest manifest;
        RegistryError expected;
    };
    const std::vector<Case> cases = {
        {"blank id", with([](ParserManifest& m) { m.id = "  "; }), RegistryError::invalidManifest("  ")},
        {"tab id", with([](ParserManifest& m) { m.id = "\t"; }), RegistryError::invalidManifest("\t")},
        {"no version", with([](ParserManifest& m) { m.parserVersion = ""; }), RegistryError::invalidManifest("p")},
        {"schema 0", with([](ParserManifest& m) { m.schemaVersion = 0; }), RegistryError::invalidManifest("p")},
        {"no kinds", with([](ParserManifest& m) { m.supportedKinds.clear(); }), RegistryError::invalidManifest("p")},
        {"nothing to match", with([](ParserManifest& m) { m.appIDs.clear(); }), RegistryError::invalidManifest("p")},
        {"duplicate", with([](ParserManifest& m) { m.id = "first"; }), RegistryError::duplicateParser("first")},
        {"invalid manifest before duplicate",
         with([](ParserManifest& m) {
             m.id = "first";
             m.schemaVersion = 0;
         }),
         RegistryError::invalidManifest("first")},
        {"unbalanced pattern", with([](ParserManifest& m) { m.urlPatterns = {"^https://ok/", "(unclosed"}; }),
         RegistryError::invalidURLPattern("p")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registrationError(registry, c.manifest), c.expected) << c.name;
        EXPECT_EQ(registry.count(), 1u) << c.name;
    }
    // An id of a newline is not blank for registration.
    registry.registerParser(fake(with([](ParserManifest& m) { m.id = "\n"; })));
    EXPECT_EQ(registry.count(), 2u);
    EXPECT_NE(registry.parser("first"), nullptr);
    EXPECT_EQ(registry.parser("First"), nullptr);
    EXPECT_EQ(RegistryError::invalidURLPattern("p").domain(), "semantic.RegistryError");
    EXPECT_EQ(RegistryError::invalidURLPattern("p").code(), 2);
}

TEST(ParserRegistry, RankOrderDoesNotDependOnRegistrationOrder) {
    auto manifest = [](std::string id, ParserScope scope, AppVersionRequirement gate, std::int16_t priority) {
        ParserManifest m = manifestFor(std::move(id));
        m.scope = scope;
        m.appVersion = std::move(gate);
        m.priority = priority;
        return m;
    };
    std::vector<ParserManifest> manifests = {
        manifest("family.high", ParserScope::family, AppVersionRequirement::any(), 900),
        manifest("app.any.low", ParserScope::app, AppVersionRequirement::any(), 1),
        manifest("app.prefix", ParserScope::app, AppVersionRequirement::prefix("1."), -5),
        manifest("app.exact", ParserScope::app, AppVersionRequirement::exact("1.2"), -9),
        manifest("app.any.b", ParserScope::app, AppVersionRequirement::any(), 50),
        manifest("app.any.a", ParserScope::app, AppVersionRequirement::any(), 50),
    };
    const std::vector<std::string> expected = {"app.exact", "app.prefix", "app.any.a", "app.any.b"};
    AppIdentity app = appNamed("com.example.app");
    app.version = "1.2";

    auto byID = [](const ParserManifest& a, const ParserManifest& b) { return a.id < b.id; };
    std::sort(manifests.begin(), manifests.end(), byID);
    do {  // every registration order
        ParserRegistry registry;
        for (const auto& m : manifests) registry.registerParser(fake(m));
        ASSERT_EQ(parserRegistryIds(registry.matching(app)), expected);
    } while (std::next_permutation(manifests.begin(), manifests.end(), byID));
    ParserRegistry registry;
    for (const auto& m : manifests) registry.registerParser(fake(m));
    app.version = "2.0";
    EXPECT_EQ(parserRegistryIds(registry.matching(app)),
              (std::vector<std::string>{"app.any.a", "app.any.b", "app.any.low", "family.high"}));

    // Two ids that are canonically equivalent but different texts still rank one way.
    for (bool swap : {false, true}) {
        ParserRegistry pair;
        pair.registerParser(fake(manifestFor(swap ? "p.caf\u00e9" : "p.cafe\u0301")));
        pair.registerParser(fake(manifestFor(swap ? "p.cafe\u0301" : "p.caf\u00e9")));
        EXPECT_EQ(parserRegistryIds(pair.matching(appNamed("com.example.app"))),
                  (std::vector<std::string>{"p.cafe\u0301", "p.caf\u00e9"}));
    }
}

TEST(ParserRegistry, MatchingGatesAndEvidence) {
    ParserManifest byID = manifestFor("by.id", {"com.openai.chat"});
    ParserManifest byExecutable = manifestFor("by.exe", {});
    byExecutable.executables = {"chrome.exe", "ChatGPT"};
    ParserManifest byURL = manifestFor("by.url", {});
    byURL.urlPatterns = {"^https://(?:www\\.)?example\\.com/"};
    byURL.platforms = {semantic::Platform::macos};
    ParserManifest exact = manifestFor("by.exact", {"com.gated"});
    exact.appVersion = AppVersionRequirement::exact("1.2");
    ParserManifest prefix = manifestFor("by.prefix", {"com.gated"});
    prefix.appVersion = AppVersionRequirement::prefix("1.");
    ParserRegistry registry;
    for (const auto& m : {byID, byExecutable, byURL, exact, prefix}) registry.registerParser(fake(m));

    auto matched = [&](AppIdentity app) { return parserRegistryIds(registry.matching(app)); };
    using V = std::vector<std::string>;
    EXPECT_EQ(matched(appNamed("COM.OPENAI.CHAT")), V{"by.id"});
    AppIdentity windows{.platform = semantic::Platform::windows, .executable = "C:\\Program Files\\Chrome\\CHROME.EXE",
                        .displayName = "Chrome", .browserURL = "https://example.com/page"};
    EXPECT_EQ(matched(windows), V{"by.exe"});  // the URL parser is limited to macOS
    windows.platform = semantic::Platform::macos;
    EXPECT_EQ(matched(windows), (V{"by.exe", "by.url"}));
    EXPECT_EQ(matched(AppIdentity{.executable = "ChatGPT", .displayName = "C"}), V{"by.exe"});
    EXPECT_EQ(matched(AppIdentity{.executable = "/Applications/ChatGPT.app/Contents/MacOS/ChatGPT/",
                                  .displayName = "C"}),
              V{"by.exe"});
    EXPECT_EQ(matched(AppIdentity{.displayName = "B", .browserURL = "see https://www.example.com/x"}), V{});
    EXPECT_EQ(matched(AppIdentity{.displayName = "B", .browserURL = "https://www.example.com/x"}), V{"by.url"});

    AppIdentity gated = appNamed("com.gated");
    EXPECT_EQ(matched(gated), V{});  // no version: neither gate passes
    gated.version = "1.2";
    EXPECT_EQ(matched(gated), (V{"by.exact", "by.prefix"}));
    gated.version = "1.10";
    EXPECT_EQ(matched(gated), V{"by.prefix"});
    gated.version = "2.1";
    EXPECT_EQ(matched(gated), V{});

    EXPECT_EQ(registry.select(appNamed("nothing")), nullptr);
    EXPECT_EQ(registry.select(windows)->manifest().id, "by.exe");
}

TEST(ParserRegistry, OneParserMatchedTwiceIsOneCandidateAndAtMostFourRun) {
    ParserRegistry registry;
    auto calls = std::make_shared<int>(0);
    for (int i = 0; i < 5; ++i) {
        ParserManifest m = manifestFor("p" + std::to_string(i));
        m.urlPatterns = {"example"};
        m.priority = static_cast<std::int16_t>(10 - i);
        auto parser = fake(m);
        parser->throws_ = [calls] { ++*calls; };
        registry.registerParser(parser);
    }
    AppIdentity app = appNamed("com.example.app");
    app.browserURL = "https://example.com/";
    EXPECT_EQ(parserRegistryIds(registry.matching(app)), (std::vector<std::string>{"p0", "p1", "p2", "p3"}));

    ParserChainResult result = registry.parse(ParseContext{.app = app}, SemanticTree(), parserRegistryRuntimeBudget);
    EXPECT_EQ(*calls, 4);
    EXPECT_EQ(result, (ParserChainResult{.selectedParserID = std::nullopt,
                                         .outcome = ValidatedParseOutcome::notHandled(),
                                         .attempts = 4,
                                         .failures = {}}));

    std::optional<SemanticCapturePlan> plan = registry.capturePlan(app);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->parserIDs, (std::vector<std::string>{"p0", "p1", "p2", "p3"}));
    EXPECT_EQ(plan->requiredAttributes, AttributeSet::base);
    EXPECT_EQ(registry.capturePlan(appNamed("none")), std::nullopt);
}

TEST(ParserRegistry, ChainRecordsFailuresAndStopsAtTheFirstAnswer) {
    SemanticTreeBuilder builder({.maxNodes = 10, .maxStringBytes = 100, .maxClasses = 10});
    builder.push(std::nullopt, SemanticNodeInput{.role = "AXWindow"});
    SemanticTree tree = builder.finish();

    auto ranked = [](std::string id, std::int16_t priority, ParseOutcome outcome) {
        ParserManifest m = manifestFor(std::move(id));
        m.priority = priority;
        return fake(std::move(m), std::move(outcome));
    };
    auto own = ranked("a.own-error", 40, ParseOutcome::handled({item("x")}));
    own->throws_ = [] { throw std::runtime_error("disk on fire"); };
    auto invalid = ranked("b.invalid", 30, ParseOutcome::handled({item("x", SemanticKind::page)}));
    auto empty = ranked("c.empty", 20, ParseOutcome::empty());
    auto later = ranked("d.later", 10, ParseOutcome::handled({item("x")}));

    ParserRegistry registry;
    for (const auto& parser : {later, empty, invalid, own}) registry.registerParser(parser);
    ParseContext context{.app = appNamed("com.example.app")};
    ParserChainResult result = registry.parse(context, tree, parserRegistryRuntimeBudget);
    EXPECT_EQ(result.selectedParserID, "c.empty");
    EXPECT_EQ(result.outcome, ValidatedParseOutcome::empty());
    EXPECT_EQ(result.attempts, 3);
    EXPECT_EQ(result.failures,
              (std::vector<ParserFailure>{
                  {"a.own-error", ProjectionError::parser("disk on fire")},
                  {"b.invalid", ProjectionError::unsupportedKind("b.invalid", SemanticKind::page)},
              }));

    ParserRegistry handledFirst;
    handledFirst.registerParser(later);
    ParserChainResult taken = handledFirst.parse(context, tree, parserRegistryRuntimeBudget);
    EXPECT_EQ(taken.selectedParserID, "d.later");
    EXPECT_EQ(taken.attempts, 1);
    ASSERT_EQ(taken.outcome.outcomeCase(), ValidatedParseOutcome::Case::handled);
    EXPECT_EQ(taken.outcome.projection()->items(), std::vector<SemanticItem>{item("x")});

    ParserChainResult nobody = ParserRegistry().parse(context, tree, parserRegistryRuntimeBudget);
    EXPECT_EQ(nobody, ParserChainResult{});
}

TEST(ParserRegistry, ActivityQuestionsTakeTheFirstAnswer) {
    auto ranked = [](std::string id, std::int16_t priority) {
        ParserManifest m = manifestFor(std::move(id));
        m.priority = priority;
        return fake(std::move(m));
    };
    auto silent = ranked("a.silent", 30);
    auto omitter = ranked("b.omit", 20);
    omitter->policy_ = ActivityPolicy(ActivityPolicy::Attribution::omit(), "Player", true);
    omitter->kind_ = ActivityKind::hidden();
    auto namer = ranked("c.named", 10);
    namer->policy_ = ActivityPolicy(ActivityPolicy::Attribution::object("id", "Title"), std::nullopt, false);
    namer->kind_ = ActivityKind::object(SemanticKind::document);

    ParserRegistry registry;
    for (const auto& parser : {namer, silent, omitter}) registry.registerParser(parser);
    ActivityInput input{.app = appNamed("com.example.app"), .window = "w", .items = {}};
    EXPECT_EQ(registry.activity(input), ActivityPolicy(ActivityPolicy::Attribution::omit(), "Player", true));
    EXPECT_EQ(registry.activityKind(input.app, "id", {}), ActivityKind::hidden());

    // An automatic answer still ends the search.
    silent->policy_ = ActivityPolicy(ActivityPolicy::Attribution::automatic(), "Source", false);
    EXPECT_EQ(registry.activity(input), ActivityPolicy(ActivityPolicy::Attribution::automatic(), "Source", false));

    input.app = appNamed("com.unknown");
    EXPECT_EQ(registry.activity(input), ActivityPolicy::defaultPolicy());
    EXPECT_EQ(registry.activityKind(input.app, "id", {}), std::nullopt);
}

TEST(ActivityPolicy, EqualityCoversEveryField) {
    using A = ActivityPolicy::Attribution;
    EXPECT_NE(ActivityPolicy(A::object("i", "t1"), std::nullopt, false),
              ActivityPolicy(A::object("i", "t2"), std::nullopt, false));
    EXPECT_NE(ActivityPolicy(A::automatic(), "s", false), ActivityPolicy(A::automatic(), std::nullopt, false));
    EXPECT_NE(ActivityPolicy(A::omit(), std::nullopt, true), ActivityPolicy(A::omit(), std::nullopt, false));
    EXPECT_EQ(ActivityPolicy::defaultPolicy(), ActivityPolicy(A::automatic(), std::nullopt, false));
    EXPECT_NE(ActivityKind::object(SemanticKind::page), ActivityKind::object(SemanticKind::task));
    EXPECT_NE(std::optional<ActivityKind>(ActivityKind::hidden()), std::nullopt);
}
