#include "Domain/Activity.hpp"
#include "Domain/TimeRange.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace Domain::Activity;
using Domain::TimeRange;
using Platform::Instant;
using Platform::Json::dump;
using Platform::Json::parse;

namespace {

Task fullTask() {
    return Task{
        .id = "t1",
        .appID = "org.example.Editor",
        .appName = "Editor",
        .identity = "doc:/notes.txt",
        .source = IdentitySource::document,
        .title = "notes.txt",
        .sourceName = "Files",
        .titleIsFallback = false,
        .object = Object{.page = ObservedText{.value = "Page", .frameID = 3, .at = Instant(1.5)},
                         .address = ObservedText{.value = "https://example.org/", .frameID = 4, .at = Instant(2)},
                         .kind = ObservedOptionalText{.value = std::nullopt, .frameID = 5, .at = Instant(2.25)}},
    };
}

template <typename T>
T roundTrip(const T& value) {
    return T::fromJson(parse(dump(value.toJson())));
}

}  // namespace

TEST(ActivityJson, RecordsWriteTheirExactKeys) {
    EXPECT_EQ(dump(TimeRange(Instant(0.1), Instant(726000000.123456789)).toJson()),
              R"({"end":726000000.1234568,"start":0.1})");
    EXPECT_EQ(dump(fullTask().toJson()),
              R"({"appID":"org.example.Editor","appName":"Editor","id":"t1","identity":"doc:/notes.txt",)"
              R"("object":{"address":{"at":2.0,"frameID":4,"value":"https://example.org/"},)"
              R"("kind":{"at":2.25,"frameID":5,"value":null},"page":{"at":1.5,"frameID":3,"value":"Page"}},)"
              R"("source":"document","sourceName":"Files","title":"notes.txt","titleIsFallback":false})");
    EXPECT_EQ(dump(Object{}.toJson()), "{}");
    EXPECT_EQ(dump(Evidence{.frameID = -4}.toJson()), R"({"frameID":-4})");

    Interval interval{.id = "7:t1", .taskID = "t1", .range = TimeRange(Instant(1), Instant(2)),
                      .evidence = {Evidence{.frameID = 7, .versionID = "v"}}};
    EXPECT_EQ(dump(interval.toJson()),
              R"({"evidence":[{"frameID":7,"versionID":"v"}],"id":"7:t1","range":{"end":2.0,"start":1.0},"taskID":"t1"})");
    interval.playback = true;
    interval.estimated = false;
    EXPECT_EQ(dump(interval.toJson()),
              R"({"estimated":false,"evidence":[{"frameID":7,"versionID":"v"}],"id":"7:t1","playback":true,)"
              R"("range":{"end":2.0,"start":1.0},"taskID":"t1"})");

    EXPECT_EQ(dump(Sighting{.taskID = "t", .at = Instant(3)}.toJson()), R"({"at":3.0,"taskID":"t"})");
    Fact fact{.frameID = 9, .at = Instant(1), .validThrough = Instant(4), .evidence = {}, .boundary = true};
    EXPECT_EQ(dump(fact.toJson()), R"({"at":1.0,"boundary":true,"evidence":[],"frameID":9,"validThrough":4.0})");
}

TEST(ActivityJson, RecordsRoundTrip) {
    Task task = fullTask();
    EXPECT_EQ(roundTrip(task), task);
    Task bare = Task{.id = "t", .appID = "a", .appName = "A", .identity = "i", .source = IdentitySource::app, .title = ""};
    EXPECT_EQ(roundTrip(bare), bare);

    Fact fact{.frameID = std::numeric_limits<FrameID>::min(), .at = Instant(0.1 + 0.2),
              .validThrough = Instant(726000000.123456789), .task = task,
              .evidence = {Evidence{.frameID = std::numeric_limits<FrameID>::max()}, Evidence{.frameID = 1, .versionID = ""}},
              .boundary = false};
    EXPECT_EQ(roundTrip(fact), fact);

    Interval interval{.id = "1:t", .taskID = "t", .range = TimeRange(Instant(5), Instant(6)), .evidence = fact.evidence,
                      .playback = false, .estimated = true};
    EXPECT_EQ(roundTrip(interval), interval);
    Sighting sighting{.taskID = "t", .at = Instant(-12.5)};
    EXPECT_EQ(roundTrip(sighting), sighting);
    ObservedOptionalText kind{.value = "video", .frameID = 2, .at = Instant(1)};
    EXPECT_EQ(roundTrip(kind), kind);
}

TEST(ActivityJson, DecodingToleratesWhatMayBeAbsent) {
    // A stored range keeps an inverted order.
    TimeRange inverted = TimeRange::fromJson(parse(R"({"start":100,"end":40})"));
    EXPECT_EQ(inverted.end, Instant(40));
    EXPECT_EQ(inverted.seconds(), -60);
    EXPECT_TRUE(TimeRange::union_({inverted}).empty());
    EXPECT_EQ(inverted.intersection(TimeRange(Instant(0), Instant(200))), std::nullopt);

    Task task = Task::fromJson(parse(
        R"({"id":"t","appID":"a","appName":"A","identity":"i","source":"window","title":"T",)"
        R"("sourceName":null,"titleIsFallback":null,"unknown":[1,2]})"));
    EXPECT_EQ(task.sourceName, std::nullopt);
    EXPECT_EQ(task.titleIsFallback, std::nullopt);
    EXPECT_EQ(task.object, std::nullopt);

    ObservedOptionalText absentKind = ObservedOptionalText::fromJson(parse(R"({"value":null,"frameID":1,"at":0})"));
    EXPECT_EQ(absentKind.value, std::nullopt);
    Fact taskless = Fact::fromJson(parse(R"({"frameID":1,"at":0,"validThrough":1,"evidence":[],"boundary":false})"));
    EXPECT_EQ(taskless.task, std::nullopt);
}

TEST(ActivityJson, DecodingFailures) {
    const std::string task = R"("task":{"id":"t","appID":"a","appName":"A","identity":"i","source":"app","title":"T"})";
    const struct {
        const char* name;
        std::function<void()> decode;
    } cases[] = {
        {"range without end", [] { TimeRange::fromJson(parse(R"({"start":1})")); }},
        {"range with text start", [] { TimeRange::fromJson(parse(R"({"start":"1","end":2})")); }},
        {"task without title",
         [] { Task::fromJson(parse(R"({"id":"t","appID":"a","appName":"A","identity":"i","source":"app"})")); }},
        {"task with unknown source",
         [] { Task::fromJson(parse(R"({"id":"t","appID":"a","appName":"A","identity":"i","source":"App","title":"T"})")); }},
        {"task with a numeric fallback flag",
         [] {
             Task::fromJson(parse(
                 R"({"id":"t","appID":"a","appName":"A","identity":"i","source":"app","title":"T","titleIsFallback":1})"));
         }},
        {"observed kind without value", [] { ObservedOptionalText::fromJson(parse(R"({"frameID":1,"at":0})")); }},
        {"observed text with null value", [] { ObservedText::fromJson(parse(R"({"value":null,"frameID":1,"at":0})")); }},
        {"observed with fractional frame", [] { ObservedText::fromJson(parse(R"({"value":"v","frameID":1.5,"at":0})")); }},
        {"object with a bad page", [] { Object::fromJson(parse(R"({"page":{"value":"v","at":0}})")); }},
        {"evidence beyond 64 bits", [] { Evidence::fromJson(parse(R"({"frameID":9223372036854775808})")); }},
        {"interval with evidence not a list",
         [] { Interval::fromJson(parse(R"({"id":"i","taskID":"t","range":{"start":0,"end":1},"evidence":{}})")); }},
        {"interval without range", [] { Interval::fromJson(parse(R"({"id":"i","taskID":"t","evidence":[]})")); }},
        {"sighting without at", [] { Sighting::fromJson(parse(R"({"taskID":"t"})")); }},
        {"fact without boundary",
         [] { Fact::fromJson(parse(R"({"frameID":1,"at":0,"validThrough":1,"evidence":[]})")); }},
        {"fact with a broken task",
         [&task] {
             std::string text = R"({"frameID":1,"at":0,"validThrough":1,"evidence":[],"boundary":false,)" + task + "}";
             Fact::fromJson(parse(text.replace(text.find("\"title\""), 7, "\"titel\"")));
         }},
        {"fact that is not an object", [] { Fact::fromJson(parse("[]")); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.decode(), Platform::DecodingError) << c.name;
}

TEST(ActivityJson, NonFiniteInstantsAreNotWritten) {
    TimeRange range(Instant(0), Instant(std::numeric_limits<double>::infinity()));
    EXPECT_THROW(range.toJson(), Platform::EncodingError);
    Fact fact{.frameID = 1, .at = Instant(std::nan("")), .validThrough = Instant(0), .evidence = {}, .boundary = false};
    EXPECT_THROW(fact.toJson(), Platform::EncodingError);
}
