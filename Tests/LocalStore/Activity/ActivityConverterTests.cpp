#include "LocalStore/Activity/ActivityConverter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LocalStore {
namespace {

using Domain::Activity::Evidence;
using Domain::Activity::Fact;
using Domain::Activity::IdentitySource;
using Domain::Activity::Task;
using semantic::ActivityPolicy;
using semantic::IdentityQuality;
using semantic::SemanticKind;

constexpr const char* editorID = "org.example.editor";

// A parser of the editor whose activity answers the test scripts, and which remembers every
// question put to it.
class ScriptedParser : public semantic::SemanticParser {
public:
    ScriptedParser() {
        manifest_.id = "scripted";
        manifest_.parserVersion = "1";
        manifest_.appIDs = {editorID};
        manifest_.supportedKinds = {SemanticKind::document};
    }

    const semantic::ParserManifest& manifest() const override { return manifest_; }
    semantic::ParseOutcome parse(const semantic::ParseContext&, const semantic::SemanticTree&) const override {
        return semantic::ParseOutcome::notHandled();
    }
    std::optional<ActivityPolicy> activity(const semantic::ActivityInput& input) const override {
        inputs.push_back(input);
        return policy ? policy(input) : std::nullopt;
    }
    std::optional<semantic::ActivityKind> activityKind(
        const semantic::AppIdentity& app, std::string_view identity,
        const std::vector<semantic::SemanticItem>& items) const override {
        kindQuestions.push_back({app, std::string(identity), items});
        return kind;
    }

    struct KindQuestion {
        semantic::AppIdentity app;
        std::string identity;
        std::vector<semantic::SemanticItem> items;
    };

    std::function<std::optional<ActivityPolicy>(const semantic::ActivityInput&)> policy;
    std::optional<semantic::ActivityKind> kind;
    mutable std::vector<semantic::ActivityInput> inputs;
    mutable std::vector<KindQuestion> kindQuestions;

private:
    semantic::ParserManifest manifest_;
};

semantic::SemanticItem itemOf(std::string key, IdentityQuality quality, std::optional<std::string> title,
                              SemanticKind kind = SemanticKind::document) {
    semantic::SemanticItem item;
    item.localID = "local " + key;
    item.kind = kind;
    item.itemKey = std::move(key);
    item.identityQuality = quality;
    item.title = std::move(title);
    return item;
}

SemanticVersion versionOf(std::string versionID, semantic::SemanticItem item) {
    return SemanticVersion{.versionID = std::move(versionID), .item = std::move(item)};
}

semantic::AppIdentity editor() {
    return semantic::AppIdentity{.platform = semantic::Platform::linux,
                                 .appID = editorID,
                                 .executable = "editor",
                                 .displayName = "Editor",
                                 .version = "3.0",
                                 .browserURL = std::nullopt};
}

Observation frame() {
    Observation observation;
    observation.frameID = 77;
    observation.capturedAt = Platform::Instant(700000000.0);
    observation.validThrough = Platform::Instant(700000003.0);
    observation.app = editor();
    observation.windowID = "w1";
    observation.status = ParseStatus::handled;
    return observation;
}

// A fact of the editor, frame 40, that stands until `validThrough`, on a semantic task.
Fact semanticFact(std::string identity, Platform::Instant validThrough, bool boundary = false) {
    Task task{.id = ActivityConverter::taskID(editorID, IdentitySource::semantic, identity),
              .appID = editorID,
              .appName = "Editor",
              .identity = identity,
              .source = IdentitySource::semantic,
              .title = "Scene",
              .sourceName = std::nullopt,
              .titleIsFallback = std::nullopt,
              .object = std::nullopt};
    return Fact{.frameID = 40,
                .at = Platform::Instant(699999990.0),
                .validThrough = validThrough,
                .task = std::move(task),
                .evidence = {},
                .boundary = boundary};
}

struct Expected {
    bool boundary = false;
    // Checked only when the fact has a task.
    IdentitySource source = IdentitySource::app;
    std::string identity;
    std::string title;
    std::optional<bool> titleIsFallback;
    std::optional<std::string> sourceName;
    // The number of evidence entries.
    std::size_t evidence = 1;
    // Whether the fact ends where it starts.
    bool pointInTime = false;
};

struct FactCase {
    const char* name;
    std::function<void(Observation&)> change;
    std::function<std::optional<ActivityPolicy>(const semantic::ActivityInput&)> policy;
    std::optional<Fact> previous;
    Expected expected;
};

std::optional<ActivityPolicy> playback(const semantic::ActivityInput&) {
    return ActivityPolicy(ActivityPolicy::Attribution::automatic(), std::nullopt, true);
}

Expected boundaryWithEvidence(std::size_t evidence) {
    Expected expected;
    expected.boundary = true;
    expected.evidence = evidence;
    expected.pointInTime = true;
    return expected;
}

Expected task(IdentitySource source, std::string identity, std::string title,
              std::optional<bool> titleIsFallback = std::nullopt, std::size_t evidence = 1) {
    Expected expected;
    expected.source = source;
    expected.identity = std::move(identity);
    expected.title = std::move(title);
    expected.titleIsFallback = titleIsFallback;
    expected.evidence = evidence;
    return expected;
}

TEST(ActivityConverter, TurnsEachFrameIntoItsFact) {
    const Platform::Instant captured(700000000.0);
    const std::vector<FactCase> cases = {
        {"a gap breaks the time line",
         [](Observation& o) {
             o.gaps = {"read_failure"};
             o.window = "Report";
         },
         {},
         std::nullopt,
         boundaryWithEvidence(0)},
        {"no application breaks it",
         [](Observation& o) {
             o.app.reset();
             o.window = "Report";
         },
         {},
         std::nullopt,
         boundaryWithEvidence(0)},
        {"an application without a name breaks it",
         [](Observation& o) { o.app->displayName = ""; },
         {},
         std::nullopt,
         boundaryWithEvidence(0)},
        {"a frame the parsers omit is a boundary with this frame as evidence",
         [](Observation& o) {
             o.window = "Report";
             o.items = {versionOf("v1", itemOf("doc", IdentityQuality::stable, "Doc"))};
         },
         [](const semantic::ActivityInput&) {
             return std::optional(ActivityPolicy(ActivityPolicy::Attribution::omit(), "Site", false));
         },
         std::nullopt, boundaryWithEvidence(1)},
        {"a document path names the task by its last component",
         [](Observation& o) {
             o.documentPath = "/tmp/notes.txt";
             o.window = "notes.txt - Editor";
         },
         {},
         std::nullopt,
         task(IdentitySource::document, "/tmp/notes.txt", "notes.txt")},
        {"a folder path ending in a slash is named by its folder",
         [](Observation& o) { o.documentPath = "a/dir/"; },
         {},
         std::nullopt,
         task(IdentitySource::document, "a/dir/", "dir")},
        {"an empty document path is no document",
         [](Observation& o) { o.documentPath = ""; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"a meaningful window title names the task",
         [](Observation& o) { o.window = " Quarterly report "; },
         {},
         std::nullopt,
         task(IdentitySource::window, " Quarterly report ", " Quarterly report ")},
        {"\"Untitled\" is no window identity",
         [](Observation& o) { o.window = "Untitled"; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"\"Window\" is no window identity",
         [](Observation& o) { o.window = "Window"; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"the application's own name is no window identity",
         [](Observation& o) { o.window = "Editor"; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"white space and line breaks are no window identity",
         [](Observation& o) { o.window = " \t\n\u3000\u2028\r\n"; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"without an application id the executable names the application",
         [](Observation& o) { o.app->appID.reset(); },
         {},
         std::nullopt,
         task(IdentitySource::app, "editor", "Using Editor")},
        {"an https host in capitals is a lowered domain titled as written",
         [](Observation& o) { o.url = "https://Docs.Example.ORG/a?b=1"; },
         {},
         std::nullopt,
         task(IdentitySource::domain, "docs.example.org", "Docs.Example.ORG")},
        {"a host of punctuation is no domain",
         [](Observation& o) { o.url = "https://-._~/page"; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"an ftp address is no domain",
         [](Observation& o) { o.url = "ftp://files.example.org/a"; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"an address that does not parse is no domain",
         [](Observation& o) { o.url = "https://exa mple.org/"; },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor")},
        {"a stable item beats a meaningful window title",
         [](Observation& o) {
             o.window = "Quarterly report";
             o.items = {versionOf("v1", itemOf("doc:1", IdentityQuality::stable, "Plan"))};
         },
         {},
         std::nullopt,
         task(IdentitySource::semantic, "doc:1", "Plan", std::nullopt, 2)},
        {"a derived item gives way to a meaningful window title",
         [](Observation& o) {
             o.window = "Quarterly report";
             o.items = {versionOf("v1", itemOf("k", IdentityQuality::derived, "Plan"))};
         },
         {},
         std::nullopt,
         task(IdentitySource::window, "Quarterly report", "Quarterly report", std::nullopt, 2)},
        {"an ephemeral item gives way to a meaningful window title",
         [](Observation& o) {
             o.window = "Quarterly report";
             o.items = {versionOf("v1", itemOf("k", IdentityQuality::ephemeral, "Plan"))};
         },
         {},
         std::nullopt,
         task(IdentitySource::window, "Quarterly report", "Quarterly report", std::nullopt, 2)},
        {"a derived item continues the scene of a live semantic fact of the same application",
         [](Observation& o) { o.items = {versionOf("v1", itemOf("k", IdentityQuality::derived, "Plan"))}; },
         {},
         semanticFact("k:scene:w1:start:40", captured),
         task(IdentitySource::semantic, "k:scene:w1:start:40", "Plan", std::nullopt, 2)},
        {"a derived item after a boundary starts its own scene",
         [](Observation& o) { o.items = {versionOf("v1", itemOf("k", IdentityQuality::derived, "Plan"))}; },
         {},
         semanticFact("k:scene:w1:start:40", captured + 10, true),
         task(IdentitySource::semantic, "k:scene:w1:start:77", "Plan", std::nullopt, 2)},
        {"a derived item after a fact that ended before this capture starts its own scene",
         [](Observation& o) { o.items = {versionOf("v1", itemOf("k", IdentityQuality::derived, "Plan"))}; },
         {},
         semanticFact("k:scene:w1:start:40", captured - 0.001),
         task(IdentitySource::semantic, "k:scene:w1:start:77", "Plan", std::nullopt, 2)},
        {"a derived item in another window starts its own scene",
         [](Observation& o) {
             o.windowID = "w2";
             o.items = {versionOf("v1", itemOf("k", IdentityQuality::derived, "Plan"))};
         },
         {},
         semanticFact("k:scene:w1:start:40", captured),
         task(IdentitySource::semantic, "k:scene:w2:start:77", "Plan", std::nullopt, 2)},
        {"an ephemeral item is bound to its version and frame",
         [](Observation& o) { o.items = {versionOf("v9", itemOf("k", IdentityQuality::ephemeral, "Draft"))}; },
         {},
         std::nullopt,
         task(IdentitySource::semantic, "k:version:v9:frame:77", "Draft", std::nullopt, 2)},
        {"an item without a title is titled by the application, as a fallback",
         [](Observation& o) { o.items = {versionOf("v1", itemOf("doc:1", IdentityQuality::stable, std::nullopt))}; },
         {},
         std::nullopt,
         task(IdentitySource::semantic, "doc:1", "Editor", true, 2)},
        {"a fallback title source marks the title",
         [](Observation& o) {
             semantic::SemanticItem item = itemOf("doc:1", IdentityQuality::stable, "First line");
             item.metadata = {{"title_source", "fallback"}};
             o.items = {versionOf("v1", item)};
         },
         {},
         std::nullopt,
         task(IdentitySource::semantic, "doc:1", "First line", true, 2)},
        {"a fallback title gives way to the real title of the previous fact's task",
         [](Observation& o) { o.items = {versionOf("v1", itemOf("doc:1", IdentityQuality::stable, std::nullopt))}; },
         {},
         semanticFact("doc:1", captured),
         task(IdentitySource::semantic, "doc:1", "Scene", std::nullopt, 2)},
        {"a parser's object attribution names the task, a fallback without a selected item",
         [](Observation& o) { o.window = "Quarterly report"; },
         [](const semantic::ActivityInput&) {
             return std::optional(
                 ActivityPolicy(ActivityPolicy::Attribution::object("thread:5", "Thread"), "Chat", false));
         },
         std::nullopt,
         [] {
             Expected expected = task(IdentitySource::semantic, "thread:5", "Thread", true);
             expected.sourceName = "Chat";
             return expected;
         }()},
        {"the selected item's site name beats the policy's source name",
         [](Observation& o) {
             semantic::SemanticItem item = itemOf("page:1", IdentityQuality::stable, "Article");
             item.metadata = {{"site_name", "Encyclopedia"}};
             o.items = {versionOf("v1", item)};
         },
         [](const semantic::ActivityInput&) {
             return std::optional(ActivityPolicy(ActivityPolicy::Attribution::automatic(), "Browser", false));
         },
         std::nullopt,
         [] {
             Expected expected = task(IdentitySource::semantic, "page:1", "Article", std::nullopt, 2);
             expected.sourceName = "Encyclopedia";
             return expected;
         }()},
        {"a policy that needs playback makes the fact a point in time", [](Observation& o) { o.window = "Clip"; },
         playback, std::nullopt,
         [] {
             Expected expected = task(IdentitySource::window, "Clip", "Clip");
             expected.pointInTime = true;
             return expected;
         }()},
        {"a video page makes the fact a point in time",
         [](Observation& o) {
             o.window = "Clip";
             o.videoPage = true;
         },
         {},
         std::nullopt,
         [] {
             Expected expected = task(IdentitySource::window, "Clip", "Clip");
             expected.pointInTime = true;
             return expected;
         }()},
        {"three items give four evidence entries, the frame first",
         [](Observation& o) {
             semantic::SemanticItem child = itemOf("para", IdentityQuality::derived, "Para");
             child.parentLocalID = "local doc:1";
             semantic::SemanticItem message = itemOf("m", IdentityQuality::stable, "Hi", SemanticKind::message);
             o.items = {versionOf("v1", itemOf("doc:1", IdentityQuality::stable, "Plan")), versionOf("v2", child),
                        versionOf("v3", message)};
         },
         {},
         std::nullopt,
         task(IdentitySource::semantic, "doc:1", "Plan", std::nullopt, 4)},
        {"of two candidates the one the parse selected is the object",
         [](Observation& o) {
             o.items = {versionOf("v1", itemOf("a", IdentityQuality::stable, "A")),
                        versionOf("v2", itemOf("b", IdentityQuality::stable, "B"))};
             o.selectedVersionIDs = {"v2"};
         },
         {},
         std::nullopt,
         task(IdentitySource::semantic, "b", "B", std::nullopt, 3)},
        {"of two focused candidates none is the object",
         [](Observation& o) {
             semantic::SemanticItem a = itemOf("a", IdentityQuality::stable, "A");
             semantic::SemanticItem b = itemOf("b", IdentityQuality::stable, "B");
             a.metadata = {{"focused", "true"}};
             b.metadata = {{"interacted", "true"}};
             o.items = {versionOf("v1", a), versionOf("v2", b)};
         },
         {},
         std::nullopt,
         task(IdentitySource::app, editorID, "Using Editor", std::nullopt, 3)},
        {"views and messages are never the object",
         [](Observation& o) {
             semantic::SemanticItem view = itemOf("sidebar", IdentityQuality::stable, "Sidebar");
             view.metadata = {{"view", "list"}};
             o.items = {versionOf("v1", view),
                        versionOf("v2", itemOf("m", IdentityQuality::stable, "Hi", SemanticKind::message)),
                        versionOf("v3", itemOf("doc:1", IdentityQuality::stable, "Plan"))};
         },
         {},
         std::nullopt,
         task(IdentitySource::semantic, "doc:1", "Plan", std::nullopt, 4)},
    };

    for (const FactCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = std::make_shared<ScriptedParser>();
        parser->policy = c.policy;
        semantic::ParserRegistry registry;
        registry.registerParser(parser);
        const ActivityConverter converter(registry);

        Observation observation = frame();
        c.change(observation);
        const Fact fact = converter.fact(observation, c.previous);

        EXPECT_EQ(fact.frameID, 77);
        EXPECT_EQ(fact.at, captured);
        EXPECT_EQ(fact.validThrough, c.expected.pointInTime ? captured : observation.validThrough);
        EXPECT_EQ(fact.boundary, c.expected.boundary);
        ASSERT_EQ(fact.evidence.size(), c.expected.evidence);
        if (!fact.evidence.empty()) {
            EXPECT_EQ(fact.evidence.front(), (Evidence{.frameID = 77, .versionID = std::nullopt}));
            for (std::size_t i = 1; i < fact.evidence.size(); ++i) {
                EXPECT_EQ(fact.evidence[i], (Evidence{.frameID = 77, .versionID = observation.items[i - 1].versionID}));
            }
        }
        if (c.expected.boundary) {
            EXPECT_FALSE(fact.task.has_value());
            continue;
        }
        ASSERT_TRUE(fact.task.has_value());
        const Task& task = *fact.task;
        EXPECT_EQ(task.source, c.expected.source);
        EXPECT_EQ(task.identity, c.expected.identity);
        EXPECT_EQ(task.title, c.expected.title);
        EXPECT_EQ(task.titleIsFallback, c.expected.titleIsFallback);
        EXPECT_EQ(task.sourceName, c.expected.sourceName);
        EXPECT_EQ(task.appName, observation.app->displayName);
        const std::string appID = observation.app->appID.value_or("editor");
        EXPECT_EQ(task.appID, appID);
        EXPECT_EQ(task.id, appID + "\x1F" + std::string(Domain::Activity::text(c.expected.source)) + "\x1F" +
                               c.expected.identity);
        EXPECT_TRUE(task.object.has_value());
    }
}

TEST(ActivityConverter, TheTaskIDJoinsApplicationSourceAndIdentityWithUnitSeparators) {
    EXPECT_EQ(ActivityConverter::taskID("org.example.editor", IdentitySource::document, "/tmp/notes.txt"),
              std::string("org.example.editor\x1F"
                          "document\x1F/tmp/notes.txt"));
}

TEST(ActivityConverter, AContinuationOnlyItemThatCannotContinueIsDroppedAndThePolicyAskedAgain) {
    auto parser = std::make_shared<ScriptedParser>();
    // Answers automatic for a frame with a selected item; names a source otherwise, so that the
    // second answer shows in the task.
    parser->policy = [](const semantic::ActivityInput& input) -> std::optional<ActivityPolicy> {
        if (input.selected) return std::nullopt;
        return ActivityPolicy(ActivityPolicy::Attribution::automatic(), "Second answer", false);
    };
    semantic::ParserRegistry registry;
    registry.registerParser(parser);
    const ActivityConverter converter(registry);

    semantic::SemanticItem item = itemOf("k", IdentityQuality::derived, "Reply box");
    item.metadata = {{"continuation", "only"}};
    Observation observation = frame();
    observation.items = {versionOf("v1", item)};

    struct Case {
        const char* name;
        std::optional<Fact> previous;
        std::size_t questions;
        IdentitySource source;
        std::string identity;
        std::optional<std::string> sourceName;
    };
    const std::vector<Case> cases = {
        {"no earlier scene", std::nullopt, 2, IdentitySource::app, editorID, "Second answer"},
        {"an earlier scene of another item", semanticFact("other:scene:w1:start:40", observation.capturedAt), 2,
         IdentitySource::app, editorID, "Second answer"},
        {"an earlier scene of this item", semanticFact("k:scene:w1:start:40", observation.capturedAt), 1,
         IdentitySource::semantic, "k:scene:w1:start:40", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parser->inputs.clear();
        const Fact fact = converter.fact(observation, c.previous);
        ASSERT_EQ(parser->inputs.size(), c.questions);
        EXPECT_EQ(parser->inputs.front().selected, item);
        EXPECT_EQ(parser->inputs.front().items, std::vector<semantic::SemanticItem>{item});
        EXPECT_EQ(parser->inputs.front().window, observation.window);
        if (c.questions == 2) {
            EXPECT_FALSE(parser->inputs.back().selected.has_value());
        }
        ASSERT_TRUE(fact.task.has_value());
        EXPECT_EQ(fact.task->source, c.source);
        EXPECT_EQ(fact.task->identity, c.identity);
        EXPECT_EQ(fact.task->sourceName, c.sourceName);
    }

    // A stable item marked so never continues anything: it is dropped as well.
    item.identityQuality = IdentityQuality::stable;
    item.itemKey = "k";
    observation.items = {versionOf("v1", item)};
    parser->inputs.clear();
    const Fact fact = converter.fact(observation, semanticFact("k", observation.capturedAt));
    EXPECT_EQ(parser->inputs.size(), 2u);
    ASSERT_TRUE(fact.task.has_value());
    EXPECT_EQ(fact.task->source, IdentitySource::app);
}

TEST(ActivityConverter, TheObjectTakesAddressPageAndKindFromTheSameApplicationsFrame) {
    const semantic::ParserRegistry registry;
    Task task{.id = ActivityConverter::taskID(editorID, IdentitySource::semantic, "doc:1"),
              .appID = editorID,
              .appName = "Editor",
              .identity = "doc:1",
              .source = IdentitySource::semantic,
              .title = "Plan",
              .sourceName = std::nullopt,
              .titleIsFallback = std::nullopt,
              .object = std::nullopt};
    semantic::SemanticItem page = itemOf("doc:1", IdentityQuality::stable, "Plan");
    page.metadata = {{"url", "https://example.org/plan"}};
    const FrameObjects objects{.frameID = 12,
                               .capturedAt = Platform::Instant(5.0),
                               .appID = editorID,
                               .url = "HTTPS://example.org/",
                               .gaps = {},
                               .status = ParseStatus::handled,
                               .items = {versionOf("v1", page)}};

    const Domain::Activity::Object object = ActivityConverter::object(task, objects, registry);
    using Domain::Activity::ObservedOptionalText;
    using Domain::Activity::ObservedText;
    EXPECT_EQ(object.address,
              (ObservedText{.value = "HTTPS://example.org/", .frameID = 12, .at = Platform::Instant(5.0)}));
    EXPECT_EQ(object.page,
              (ObservedText{.value = "https://example.org/plan", .frameID = 12, .at = Platform::Instant(5.0)}));
    EXPECT_EQ(object.kind, (ObservedOptionalText{.value = "document", .frameID = 12, .at = Platform::Instant(5.0)}));

    struct Case {
        const char* name;
        std::function<void(FrameObjects&, Task&)> change;
        Domain::Activity::Object expected;
    };
    const Domain::Activity::Object none;
    const std::vector<Case> cases = {
        {"a frame with a gap", [](FrameObjects& f, Task&) { f.gaps = {"sleep"}; }, none},
        {"a frame without an application", [](FrameObjects& f, Task&) { f.appID.reset(); }, none},
        {"a frame of another application", [](FrameObjects& f, Task&) { f.appID = "org.example.other"; }, none},
        {"a frame not parsed to the end keeps no kind",
         [](FrameObjects& f, Task&) { f.status = ParseStatus::notHandled; },
         Domain::Activity::Object{.page = object.page, .address = object.address, .kind = std::nullopt}},
        {"a window task has no kind", [](FrameObjects&, Task& t) { t.source = IdentitySource::window; },
         Domain::Activity::Object{.page = object.page, .address = object.address, .kind = std::nullopt}},
        {"an ftp address is no address", [](FrameObjects& f, Task&) { f.url = "ftp://example.org/"; },
         Domain::Activity::Object{.page = object.page, .address = std::nullopt, .kind = object.kind}},
        {"two items naming the task give no page",
         [&](FrameObjects& f, Task&) {
             f.items.push_back(versionOf("v2", itemOf("doc:1", IdentityQuality::stable, "Plan again")));
         },
         Domain::Activity::Object{.page = std::nullopt, .address = object.address, .kind = object.kind}},
        {"a kind without an answer and of mixed items is present without a value",
         [&](FrameObjects& f, Task& t) {
             t.identity = "doc:1:scene:w1:start:3";
             f.items.push_back(versionOf("v2", itemOf("doc:1", IdentityQuality::stable, "Plan", SemanticKind::page)));
         },
         Domain::Activity::Object{
             .page = std::nullopt,
             .address = object.address,
             .kind = ObservedOptionalText{.value = std::nullopt, .frameID = 12, .at = Platform::Instant(5.0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameObjects changed = objects;
        Task changedTask = task;
        c.change(changed, changedTask);
        EXPECT_EQ(ActivityConverter::object(changedTask, changed, registry), c.expected);
    }
}

TEST(ActivityConverter, NamedItemsAreTopLevelObjectsWhoseKeyStartsTheIdentity) {
    Task task;
    task.identity = "k:scene:w1:start:40";
    semantic::SemanticItem child = itemOf("k", IdentityQuality::stable, "Child");
    child.parentLocalID = "parent";
    semantic::SemanticItem view = itemOf("k", IdentityQuality::stable, "View");
    view.metadata = {{"view", "tabs"}};
    const std::vector<SemanticVersion> versions = {
        versionOf("exact", itemOf("k:scene:w1:start:40", IdentityQuality::derived, "Same")),
        versionOf("scene", itemOf("k", IdentityQuality::derived, "Scene")),
        versionOf("prefix only", itemOf("k:sc", IdentityQuality::derived, "Prefix")),
        versionOf("child", child),
        versionOf("view", view),
        versionOf("message", itemOf("k", IdentityQuality::derived, "Message", SemanticKind::message)),
        versionOf("other", itemOf("j", IdentityQuality::derived, "Other")),
    };
    std::vector<std::string> named;
    for (const SemanticVersion& version : ActivityConverter::named(task, versions)) named.push_back(version.versionID);
    EXPECT_EQ(named, (std::vector<std::string>{"exact", "scene"}));

    task.identity = "k:version:v1:frame:2";
    named.clear();
    for (const SemanticVersion& version : ActivityConverter::named(task, versions)) named.push_back(version.versionID);
    EXPECT_EQ(named, (std::vector<std::string>{"scene"}));
}

TEST(ActivityConverter, ObjectKindPrefersTheParsersAnswerElseTheOneSharedKind) {
    Task task;
    task.appID = editorID;
    task.appName = "Editor";
    task.identity = "doc:1";
    task.source = IdentitySource::semantic;
    const SemanticVersion document = versionOf("v1", itemOf("doc:1", IdentityQuality::stable, "Plan"));
    const SemanticVersion page = versionOf("v2", itemOf("doc:1", IdentityQuality::stable, "Plan", SemanticKind::page));

    struct Case {
        const char* name;
        std::optional<semantic::ActivityKind> answer;
        std::vector<SemanticVersion> versions;
        IdentitySource source;
        std::optional<SemanticKind> expected;
    };
    const std::vector<Case> cases = {
        {"a document and a page", std::nullopt, {document, page}, IdentitySource::semantic, std::nullopt},
        {"two documents", std::nullopt, {document, document}, IdentitySource::semantic, SemanticKind::document},
        {"no items", std::nullopt, {}, IdentitySource::semantic, std::nullopt},
        {"the parser's kind",
         semantic::ActivityKind::object(SemanticKind::task),
         {document},
         IdentitySource::semantic,
         SemanticKind::task},
        {"a hidden answer", semantic::ActivityKind::hidden(), {document}, IdentitySource::semantic, std::nullopt},
        {"a task that is not semantic",
         semantic::ActivityKind::object(SemanticKind::task),
         {document},
         IdentitySource::window,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = std::make_shared<ScriptedParser>();
        parser->kind = c.answer;
        semantic::ParserRegistry registry;
        registry.registerParser(parser);
        Task asked = task;
        asked.source = c.source;
        EXPECT_EQ(ActivityConverter::objectKind(asked, c.versions, registry), c.expected);
        if (c.source != IdentitySource::semantic) {
            EXPECT_TRUE(parser->kindQuestions.empty());
            continue;
        }
        ASSERT_EQ(parser->kindQuestions.size(), 1u);
        const auto& question = parser->kindQuestions.front();
        EXPECT_EQ(question.app.appID, std::optional<std::string>(editorID));
        EXPECT_EQ(question.app.displayName, "Editor");
        EXPECT_FALSE(question.app.executable.has_value());
        EXPECT_EQ(question.identity, "doc:1");
        EXPECT_EQ(question.items.size(), c.versions.size());
    }
}

TEST(ActivityConverter, PresentationNamesTheSourceOfWindowTasksOnly) {
    auto parser = std::make_shared<ScriptedParser>();
    parser->policy = [](const semantic::ActivityInput& input) {
        return std::optional(
            ActivityPolicy(ActivityPolicy::Attribution::automatic(), "Site of " + input.window, false));
    };
    semantic::ParserRegistry registry;
    registry.registerParser(parser);

    Task window;
    window.appID = editorID;
    window.appName = "Editor";
    window.identity = "Inbox";
    window.source = IdentitySource::window;
    Task presented = ActivityConverter::presentation(window, registry);
    EXPECT_EQ(presented.sourceName, std::optional<std::string>("Site of Inbox"));
    presented.sourceName.reset();
    EXPECT_EQ(presented, window);
    ASSERT_EQ(parser->inputs.size(), 1u);
    EXPECT_EQ(parser->inputs.front().app.appID, std::optional<std::string>(editorID));
    EXPECT_FALSE(parser->inputs.front().documentPath.has_value());
    EXPECT_FALSE(parser->inputs.front().url.has_value());
    EXPECT_TRUE(parser->inputs.front().items.empty());

    Task named = window;
    named.sourceName = "Mail";
    Task document = window;
    document.source = IdentitySource::document;
    parser->inputs.clear();
    EXPECT_EQ(ActivityConverter::presentation(named, registry), named);
    EXPECT_EQ(ActivityConverter::presentation(document, registry), document);
    EXPECT_TRUE(parser->inputs.empty());
}

}  // namespace
}  // namespace LocalStore
