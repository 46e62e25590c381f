#include "Domain/Activity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Domain::Activity;
using Domain::TimeRange;
using Platform::Instant;

namespace {

Task projectionTask(const std::string& id, std::string title = "Title", std::optional<bool> fallback = std::nullopt) {
    return Task{.id = id, .appID = "app", .appName = "App", .identity = id, .source = IdentitySource::document,
                .title = std::move(title), .titleIsFallback = fallback};
}

Fact fact(FrameID frame, double at, double validThrough, std::optional<Task> t) {
    return Fact{.frameID = frame, .at = Instant(at), .validThrough = Instant(validThrough), .task = std::move(t),
                .evidence = {Evidence{.frameID = frame, .versionID = "v" + std::to_string(frame)}}, .boundary = false};
}

Fact boundary(FrameID frame, double at) {
    Fact f = fact(frame, at, at + 10, projectionTask("T"));
    f.boundary = true;
    return f;
}

struct Expected {
    std::string id;
    double from, to;
};

void expectIntervals(const Projection& projection, const std::vector<Expected>& expected) {
    ASSERT_EQ(projection.intervals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Interval& interval = projection.intervals[i];
        EXPECT_EQ(interval.id, expected[i].id) << i;
        EXPECT_EQ(interval.range, TimeRange(Instant(expected[i].from), Instant(expected[i].to))) << i;
        EXPECT_EQ(interval.taskID, interval.id.substr(interval.id.find(':') + 1));
        EXPECT_FALSE(interval.playback.has_value());
        EXPECT_FALSE(interval.estimated.has_value());
    }
}

}  // namespace

TEST(ActivityProjection, Scenarios) {
    struct Case {
        const char* name;
        std::vector<Fact> facts;
        std::vector<Expected> intervals;
    };
    const Case cases[] = {
        {"no facts", {}, {}},
        {"validity reaching the next fact extends", {fact(1, 0, 5, projectionTask("T")), fact(2, 5, 10, projectionTask("T"))},
         {{"1:T", 0, 10}}},
        {"a gap splits", {fact(1, 0, 3, projectionTask("T")), fact(2, 5, 10, projectionTask("T"))}, {{"1:T", 0, 3}, {"2:T", 5, 10}}},
        {"a boundary ends the fact before it",
         {fact(1, 0, 10, projectionTask("T")), boundary(2, 4), fact(3, 5, 10, projectionTask("T"))},
         {{"1:T", 0, 4}, {"3:T", 5, 10}}},
        {"after a boundary at the same instant a new interval opens",
         {fact(1, 0, 10, projectionTask("T")), boundary(2, 4), fact(3, 4, 10, projectionTask("T"))},
         {{"1:T", 0, 4}, {"3:T", 4, 10}}},
        {"a fact before a boundary at its own instant credits nothing",
         {fact(1, 0, 10, projectionTask("T")), boundary(3, 4), fact(2, 4, 10, projectionTask("T"))}, {{"1:T", 0, 4}}},
        {"a taskless fact breaks like a boundary",
         {fact(1, 0, 10, projectionTask("T")), fact(2, 4, 10, std::nullopt), fact(3, 6, 10, projectionTask("T"))},
         {{"1:T", 0, 4}, {"3:T", 6, 10}}},
        {"another task ends the interval", {fact(1, 0, 10, projectionTask("T")), fact(2, 5, 10, projectionTask("U"))},
         {{"1:T", 0, 5}, {"2:U", 5, 10}}},
        {"of facts at one instant only the last credits", {fact(8, 3, 6, projectionTask("T")), fact(9, 3, 6, projectionTask("T"))},
         {{"9:T", 3, 6}}},
        {"a fact without validity credits nothing", {fact(1, 4, 4, projectionTask("T"))}, {}},
        {"negative frame ids", {fact(-5, 0, 1, projectionTask("t"))}, {{"-5:t", 0, 1}}},
        {"a fact that credits nothing breaks continuation",
         {fact(1, 0, 2, projectionTask("T")), fact(2, 2, 2, projectionTask("T")), fact(3, 2, 5, projectionTask("T"))},
         {{"1:T", 0, 2}, {"3:T", 2, 5}}},
        {"validity end bounds the last fact", {fact(1, 0, 5, projectionTask("T")), fact(2, 5, 7, projectionTask("T"))}, {{"1:T", 0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectIntervals(project(c.facts), c.intervals);
    }
}

TEST(ActivityProjection, ExtendedIntervalsHoldTheOrderedUnionOfEvidence) {
    Fact a = fact(1, 0, 5, projectionTask("T"));
    a.evidence = {Evidence{.frameID = 4, .versionID = "b"}, Evidence{.frameID = 1}, Evidence{.frameID = 4}};
    Fact b = fact(2, 5, 10, projectionTask("T"));
    b.evidence = {Evidence{.frameID = 4, .versionID = "a"}, Evidence{.frameID = 1}, Evidence{.frameID = 2}};
    Fact c = fact(3, 20, 30, projectionTask("T"));
    c.evidence = {Evidence{.frameID = 3}, Evidence{.frameID = 3}, Evidence{.frameID = 1}};

    Projection projection = project({a, b, c});
    ASSERT_EQ(projection.intervals.size(), 2u);
    EXPECT_EQ(projection.intervals[0].evidence,
              (std::vector<Evidence>{{1, std::nullopt}, {2, std::nullopt}, {4, std::nullopt}, {4, "a"}, {4, "b"}}));
    EXPECT_EQ(projection.intervals[1].evidence, c.evidence);  // a single fact keeps its list as it is
}

TEST(ActivityProjection, EvidenceVersionsAreOrderedAndMergedByTheirCanonicalForm) {
    const std::string decomposed = "e\u0301", composed = "\u00e9";  // one text, two spellings
    Fact a = fact(1, 0, 5, projectionTask("T"));
    a.evidence = {Evidence{.frameID = 4, .versionID = decomposed}, Evidence{.frameID = 4, .versionID = "z"}};
    Fact b = fact(2, 5, 10, projectionTask("T"));
    b.evidence = {Evidence{.frameID = 4, .versionID = "f"}, Evidence{.frameID = 4, .versionID = composed},
                  Evidence{.frameID = 3, .versionID = composed}};

    const Projection projection = project({a, b});
    ASSERT_EQ(projection.intervals.size(), 1u);
    std::vector<std::pair<FrameID, std::string>> evidence;
    for (const Evidence& e : projection.intervals[0].evidence) evidence.emplace_back(e.frameID, e.versionID.value_or("-"));
    // By the composed form the accented letter comes after "z"; of its two spellings the first one seen stays.
    EXPECT_EQ(evidence, (std::vector<std::pair<FrameID, std::string>>{{3, composed}, {4, "f"}, {4, "z"}, {4, decomposed}}));
}

TEST(ActivityProjection, TasksKeepRealTitlesAndPageParts) {
    Task first = projectionTask("T", "Real");
    first.object = Object{.page = ObservedText{.value = "Page", .frameID = 1, .at = Instant(0)}};
    Task later = projectionTask("T", "Fallback", true);
    later.object = Object{.address = ObservedText{.value = "https://a.example/", .frameID = 2, .at = Instant(5)}};
    Task plain = projectionTask("P");

    Projection projection = project({fact(1, 0, 5, first), fact(2, 5, 10, later), fact(3, 10, 10, projectionTask("Z")),
                                     fact(4, 11, 12, plain), fact(5, 12, 13, plain)});
    ASSERT_EQ(projection.tasks.size(), 3u);
    EXPECT_EQ(projection.tasks[0].id, "P");
    EXPECT_EQ(projection.tasks[0].object, Object{});  // seen twice without an object: an empty object
    const Task& merged = projection.tasks[1];
    EXPECT_EQ(merged.title, "Real");
    EXPECT_EQ(merged.titleIsFallback, std::nullopt);
    ASSERT_TRUE(merged.object.has_value());
    EXPECT_EQ(merged.object->page, first.object->page);
    EXPECT_EQ(merged.object->address, later.object->address);
    EXPECT_EQ(projection.tasks[2].id, "Z");  // credited no time, still listed
    EXPECT_EQ(projection.tasks[2].object, std::nullopt);
}

TEST(ActivityProjection, InputOrderDoesNotMatterAndIntervalsNeverOverlap) {
    std::mt19937 random(7);
    std::vector<Fact> facts;
    double at = 0;
    for (FrameID frame = 0; frame < 400; ++frame) {
        at += static_cast<double>(random() % 4);  // repeated instants included
        std::optional<Task> t;
        if (random() % 10 != 0) t = projectionTask("t" + std::to_string(random() % 5), "Title " + std::to_string(random() % 3),
                                         random() % 3 == 0 ? std::optional<bool>(true) : std::nullopt);
        Fact f = fact(frame, at, at + static_cast<double>(random() % 6), t);
        f.boundary = random() % 15 == 0;
        facts.push_back(f);
    }
    Projection ordered = project(facts);
    ASSERT_FALSE(ordered.intervals.empty());
    for (std::size_t i = 1; i < ordered.intervals.size(); ++i) {
        EXPECT_LE(ordered.intervals[i - 1].range.end, ordered.intervals[i].range.start);
        EXPECT_GT(ordered.intervals[i].range.seconds(), 0);
    }

    std::vector<Fact> reversed(facts.rbegin(), facts.rend());
    std::vector<Fact> shuffled = facts;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const auto& input : {reversed, shuffled}) {
        Projection other = project(input);
        EXPECT_EQ(other.tasks, ordered.tasks);
        EXPECT_EQ(other.intervals, ordered.intervals);
    }
}

TEST(ActivityProjection, CanonicallyEquivalentIdsNameOneTask) {
    const std::string composed = "caf\u00e9", decomposed = "cafe\u0301";
    Projection projection = project({fact(1, 0, 5, projectionTask(composed, "Real")), fact(2, 5, 10, projectionTask(decomposed, "F", true))});
    ASSERT_EQ(projection.tasks.size(), 1u);
    EXPECT_EQ(projection.tasks[0].title, "Real");
    expectIntervals(projection, {{"1:" + composed, 0, 10}});
}
