#include "Domain/Activity.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Domain::Activity;
using Domain::TimeRange;
using Platform::Instant;

namespace {
namespace activityTests {

Task task(std::string id, std::string title, std::optional<bool> fallback) {
    return Task{.id = std::move(id), .appID = "app.id", .appName = "App", .identity = "identity",
                .source = IdentitySource::window, .title = std::move(title), .titleIsFallback = fallback};
}

ObservedText seen(std::string value, double at, FrameID frame) {
    return ObservedText{.value = std::move(value), .frameID = frame, .at = Instant(at)};
}

const auto nothingCovered = [](FrameID) { return false; };

TEST(ActivityTask, PreservingTitleKeepsARealStoredTitle) {
    struct Case {
        const char* name;
        Task current;
        std::optional<Task> stored;
        Task expected;
    };
    const Case cases[] = {
        {"fallback gives way to stored real title", task("t", "F", true), task("t", "R", std::nullopt),
         task("t", "R", std::nullopt)},
        {"stored real title with explicit false", task("t", "F", true), task("t", "R", false), task("t", "R", false)},
        {"stored fallback is replaced", task("t", "F", true), task("t", "R", true), task("t", "F", true)},
        {"stored task of another id", task("t", "F", true), task("u", "R", std::nullopt), task("t", "F", true)},
        {"nothing stored", task("t", "F", true), std::nullopt, task("t", "F", true)},
        {"real title always wins", task("t", "N", false), task("t", "R", std::nullopt), task("t", "N", false)},
        {"absent flag is a real title", task("t", "N", std::nullopt), task("t", "R", false),
         task("t", "N", std::nullopt)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.current.preservingTitle(c.stored), c.expected) << c.name;
}

TEST(ActivityObserved, MergePrefersNewerStoredUnlessCovered) {
    struct Case {
        const char* name;
        std::optional<ObservedText> stored, rebuilt;
        std::optional<FrameID> covered;
        std::optional<ObservedText> expected;
    };
    const auto s77 = seen("stored", 600, 7), r77 = seen("rebuilt", 600, 7);
    const Case cases[] = {
        {"tie goes to rebuilt", s77, r77, std::nullopt, r77},
        {"same instant, later frame stored", seen("stored", 600, 9), r77, std::nullopt, seen("stored", 600, 9)},
        {"later instant stored", seen("stored", 660, 1), seen("rebuilt", 600, 9), std::nullopt, seen("stored", 660, 1)},
        {"newer rebuilt", s77, seen("rebuilt", 700, 1), std::nullopt, seen("rebuilt", 700, 1)},
        {"no rebuilt value keeps stored", s77, std::nullopt, std::nullopt, s77},
        {"covered stored frame yields absent rebuilt", seen("stored", 900, 9), std::nullopt, FrameID{9}, std::nullopt},
        {"covered stored frame yields older rebuilt", seen("stored", 900, 9), r77, FrameID{9}, r77},
        {"nothing stored", std::nullopt, r77, std::nullopt, r77},
    };
    for (const Case& c : cases) {
        auto covered = [&c](FrameID frame) { return c.covered == frame; };
        EXPECT_EQ(ObservedText::merge(c.stored, c.rebuilt, covered), c.expected) << c.name;
    }
    EXPECT_FALSE(s77.isNewer(r77));
}

TEST(ActivityObject, FillingAndMergeWorkFieldByField) {
    Object pageOnly{.page = seen("Page", 1, 1)};
    Object full{.page = seen("Other", 2, 2), .address = seen("https://a.example/", 2, 2),
                .kind = ObservedOptionalText{.value = std::nullopt, .frameID = 2, .at = Instant(2)}};

    EXPECT_EQ(pageOnly.filling(std::nullopt), pageOnly);
    EXPECT_EQ(Object{}.filling(full), full);
    Object filled = pageOnly.filling(full);
    EXPECT_EQ(filled.page, pageOnly.page);
    EXPECT_EQ(filled.address, full.address);
    EXPECT_EQ(filled.kind, full.kind);

    EXPECT_EQ(Object::merge(std::nullopt, std::nullopt, nothingCovered), Object{});
    Object merged = Object::merge(full, pageOnly, nothingCovered);
    EXPECT_EQ(merged.page, full.page);  // stored page is newer
    EXPECT_EQ(merged.address, full.address);
    Object rebuiltWins = Object::merge(full, pageOnly, [](FrameID frame) { return frame == 2; });
    EXPECT_EQ(rebuiltWins, pageOnly);
}

TEST(ActivitySpan, FlagsDefaultToFalse) {
    Interval interval{.id = "1:t", .taskID = "t", .range = TimeRange(Instant(0), Instant(5)), .evidence = {}};
    interval.playback = true;
    Span span = Span::from(interval);
    EXPECT_EQ(span, (Span{.id = "1:t", .taskID = "t", .range = interval.range, .estimated = false, .playback = true}));
    interval.playback = false;
    interval.estimated = true;
    EXPECT_FALSE(Span::from(interval).playback);
    EXPECT_TRUE(Span::from(interval).estimated);
}

TEST(ActivityEvidence, AbsentAndEmptyVersionsDiffer) {
    Evidence none{.frameID = 5}, empty{.frameID = 5, .versionID = ""};
    EXPECT_NE(none, empty);
    std::unordered_set<Evidence> set{none, empty, none};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(evidenceLess(none, empty));
    EXPECT_FALSE(evidenceLess(empty, none));
    EXPECT_TRUE(evidenceLess(Evidence{.frameID = 5, .versionID = "b"}, Evidence{.frameID = 6}));
    EXPECT_TRUE(evidenceLess(Evidence{.frameID = 5, .versionID = "a"}, Evidence{.frameID = 5, .versionID = "b"}));
}

TEST(ActivityIdentitySource, TextForms) {
    const std::pair<IdentitySource, const char*> cases[] = {
        {IdentitySource::document, "document"}, {IdentitySource::window, "window"},
        {IdentitySource::semantic, "semantic"}, {IdentitySource::domain, "domain"}, {IdentitySource::app, "app"}};
    for (const auto& [source, name] : cases) {
        EXPECT_EQ(text(source), name);
        EXPECT_EQ(identitySource(name), source);
    }
    EXPECT_EQ(identitySource("App"), std::nullopt);
    EXPECT_EQ(identitySource(""), std::nullopt);
}

TEST(ActivityRecords, TextsCompareByCanonicalEquivalence) {
    const std::string composed = "\u00e9", decomposed = "e\u0301";
    EXPECT_EQ(task(composed, composed, true), task(decomposed, decomposed, true));
    EXPECT_NE(task(composed, composed, true), task("e", composed, true));
    Evidence a{.frameID = 1, .versionID = composed}, b{.frameID = 1, .versionID = decomposed};
    EXPECT_EQ(a, b);
    EXPECT_EQ((std::unordered_set<Evidence>{a, b}.size()), 1u);
    EXPECT_EQ(seen(composed, 1, 1), seen(decomposed, 1, 1));
    EXPECT_EQ((Sighting{.taskID = composed, .at = Instant(1)}), (Sighting{.taskID = decomposed, .at = Instant(1)}));
}

}  // namespace activityTests
}  // namespace
