#include "LocalStore/Focus/FocusProofs.hpp"

#include "LocalStore/Focus/FocusTestSupport.hpp"
#include "Platform/Foundation/Text.hpp"

#include <gtest/gtest.h>

#include <map>

namespace LocalStore {
namespace {

using namespace Testing;
using Domain::FocusInput;
using ruvuzavoreduvoz::GapCause;

// `count` user-perceived characters, each a base letter with a combining accent (three bytes).
std::string accented(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "e\u0301";
    return text;
}

ruvuzavoreduvoz::UiEvent typed(const std::string& text, double seconds) {
    ruvuzavoreduvoz::UiEvent event = editorEvent(seconds);
    event.data = ruvuzavoreduvoz::EventData(ruvuzavoreduvoz::EventType::text, text,
                                            ruvuzavoreduvoz::TextPhase::committed, std::nullopt);
    event.data.operation = "insert";
    return event;
}

class FocusContextsTest : public ::testing::Test, protected FocusFixture {
protected:
    std::vector<FocusInput::Context> contexts(double since, double through) {
        return store->focusContexts(at(since), at(through), std::nullopt);
    }
    std::vector<FocusInput::Context> backlog(double backlog, double through) {
        return store->focusContexts(at(-1000), at(through), at(backlog));
    }
    static std::vector<std::int64_t> framesOf(const std::vector<FocusInput::Context>& contexts) {
        std::vector<std::int64_t> frames;
        for (const FocusInput::Context& context : contexts) frames.push_back(context.frameID);
        return frames;
    }
};

TEST(MaterialIdentity, IsTheDigestOfTheCompactJsonArrayOfItsFields) {
    // Pinned: identities are stored inside attempts and compared after restarts.
    EXPECT_EQ(FocusProofs::materialID("org.example.editor\x1f" "document\x1f/home/user/r\u00e9port.txt", "w1",
                                      "key:d\nkey:k", "Report \"draft\"\n\u6587\u6863\ttab",
                                      {"text operation=insert (committed): hi"}),
              "98b4ab37085f4d3b550988f48b0b410dd77f0a783d709760491d2c9dc48ff4ff");
    EXPECT_EQ(FocusProofs::materialID(std::nullopt, "", "", "", {}),
              "695e6e3a76cac61b0f75de2833be51173e4a6aec9dff8d19d10612772bd16b32");
}

TEST_F(FocusContextsTest, AFrameBecomesItsTaskTextsAndInteractionsCutInCharacters) {
    std::vector<ruvuzavoreduvoz::UiEvent> events;
    for (int i = 0; i < 10; ++i) events.push_back(typed("line " + std::to_string(i), 10 - i));
    events.push_back(typed(accented(300), 0.5));
    Capture::CaptureBatch batch = withEvents(snapshotBatch({nodeOf("AXStaticText", "x")}), events);
    semantic::SemanticItem document = semantic::testing::item("d", semantic::SemanticKind::document);
    document.title = "Report";
    document.actor = "Ann";
    document.body = accented(700);
    document.sourceNodes = {semantic::NodeId(1)};
    const std::int64_t frame = store->record(batch, Store::CaptureParse{handledParse({document})}).receipt.frameID;
    const std::optional<Domain::Activity::Task> task = store->activityTask(frame);
    ASSERT_TRUE(task);

    const FocusInput::Context own = contextOf(frame);
    const std::string typedText = "text operation=insert (committed): ";
    const std::string fullExcerpt = "Report\nHistorical author: Ann\n" + accented(700);
    EXPECT_EQ(own.frameID, frame);
    EXPECT_EQ(own.at, capturedAt);
    EXPECT_EQ(own.validThrough, capturedAt + 3);
    EXPECT_EQ(own.taskID, task->id);
    EXPECT_EQ(own.title, task->title);
    EXPECT_EQ(own.app, task->sourceName.value_or(task->appName));
    EXPECT_EQ(own.gap, std::nullopt);
    EXPECT_EQ(own.revision, 1);
    EXPECT_EQ(own.excerpt, std::string(Platform::Text::graphemePrefix(fullExcerpt, 600)));
    ASSERT_EQ(own.interactions.size(), 8u) << "the last eight";
    EXPECT_EQ(own.interactions.front(), typedText + "line 3");
    EXPECT_EQ(own.interactions.back(), typedText + accented(240));
    std::vector<std::string> texts;
    for (int i = 3; i < 10; ++i) texts.push_back(typedText + "line " + std::to_string(i));
    texts.push_back(typedText + accented(240));
    EXPECT_EQ(own.materialID, FocusProofs::materialID(task->id, "w1", "key:d", fullExcerpt, texts));

    // The model's copy: 400 characters and a mark, the last two interactions cut to 120.
    const std::vector<FocusInput::Context> shaped = contexts(-1, 1);
    ASSERT_EQ(shaped.size(), 1u);
    EXPECT_EQ(shaped[0].excerpt, std::string(Platform::Text::graphemePrefix(fullExcerpt, 400)) + " [truncated]");
    EXPECT_EQ(shaped[0].interactions,
              (std::vector<std::string>{typedText + "line 9", typedText + accented(120 - typedText.size())}));
    EXPECT_EQ(shaped[0].materialID, own.materialID);
}

TEST_F(FocusContextsTest, TitlesAreCutToOneHundredAndTwentyCharacters) {
    Capture::CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "x")});
    batch.snapshot->windowTitle = accented(150);
    batch.snapshot->documentPath = std::nullopt;
    store->record(batch, std::nullopt);
    // Pending, so it stands alone only once it is more than 15 s old.
    const std::vector<FocusInput::Context> shaped = contexts(-1, 20);
    ASSERT_EQ(shaped.size(), 1u);
    EXPECT_EQ(shaped[0].title, accented(120));
}

TEST_F(FocusContextsTest, EqualMaterialThatTouchesMergesAndAHoleKeepsItApart) {
    const std::int64_t first = material(0, "same");
    material(3, "same");
    const std::int64_t apart = material(6.5, "same");
    const std::vector<FocusInput::Context> list = contexts(-1, 20);
    ASSERT_EQ(framesOf(list), (std::vector<std::int64_t>{first, apart}));
    EXPECT_EQ(list[0].validThrough, at(6));
    EXPECT_EQ(list[0].gap, std::nullopt);
}

TEST_F(FocusContextsTest, GapsBridgeOrRestartTheList) {
    struct Case {
        const char* name;
        std::optional<GapCause> cause;
        double evidenceAt;
        // Which frames the list holds: "before", "gap", "after".
        std::vector<std::string> expected;
        std::optional<std::string> gap;
    };
    const std::vector<Case> cases = {
        {"a brief gap followed by evidence within 15 s", GapCause::readFailure, 10, {"before", "after"}, std::nullopt},
        {"a brief gap followed by evidence after 15.5 s", GapCause::noForeground, 18.5, {"gap", "after"},
         "no_foreground"},
        {"a frame of no task after 15.5 s", std::nullopt, 18.5, {"gap", "after"}, "unconfirmedMaterial"},
        {"a gap that does not bridge", GapCause::sleep, 6, {"gap", "after"}, "sleep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusFixture fixture;
        std::map<std::int64_t, std::string> names{{fixture.material(0, "before"), "before"},
                                                  {fixture.gap(3, c.cause), "gap"},
                                                  {fixture.material(c.evidenceAt, "after"), "after"}};
        const std::vector<FocusInput::Context> list = fixture.store->focusContexts(at(-1), at(30), std::nullopt);
        std::vector<std::string> got;
        for (const FocusInput::Context& context : list) got.push_back(names[context.frameID]);
        EXPECT_EQ(got, c.expected);
        if (got.size() > 1 && got[0] == "gap") {
            EXPECT_EQ(list[0].gap, c.gap);
        }
    }
}

TEST_F(FocusContextsTest, ATrailingBridgeableGapOlderThanFifteenSecondsStartsTheList) {
    material(0, "a");
    const std::int64_t gap = this->gap(3, GapCause::excluded);
    EXPECT_EQ(framesOf(contexts(-1, 18)).size(), 1u) << "within 15 s the gap leaves no trace";
    EXPECT_EQ(framesOf(contexts(-1, 18.5)), std::vector<std::int64_t>{gap});
}

TEST_F(FocusContextsTest, OfTwentyFiveContextsTheLastTwentyComeTheFirstMarked) {
    std::vector<std::int64_t> frames;
    for (int i = 0; i < 25; ++i) frames.push_back(material(3.0 * i, "part " + std::to_string(i)));
    const std::vector<FocusInput::Context> list = contexts(-1, 100);
    EXPECT_EQ(framesOf(list), std::vector<std::int64_t>(frames.begin() + 5, frames.end()));
    EXPECT_EQ(list.front().gap, "contextLimit");
    EXPECT_EQ(list[1].gap, std::nullopt);
}

TEST_F(FocusContextsTest, ABacklogStartsAtItsLastFrameAndReadsNoMoreThanItNeeds) {
    std::vector<std::int64_t> frames;
    for (int i = 0; i < 50; ++i) frames.push_back(material(3.0 * i, "part " + std::to_string(i)));
    const auto range = [&](std::size_t from, std::size_t count) {
        return std::vector<std::int64_t>(frames.begin() + static_cast<std::ptrdiff_t>(from),
                                         frames.begin() + static_cast<std::ptrdiff_t>(from + count));
    };
    struct Case {
        const char* name;
        double backlog;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"before every frame", -10, range(0, 20)},
        {"exactly at a frame", 30, range(10, 20)},
        {"inside a frame", 31, range(10, 20)},
        {"at the end of a frame", 33, range(11, 20)},
        {"near the end", 140, range(46, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementLog log;
        const std::vector<FocusInput::Context> list = backlog(c.backlog, 1000);
        EXPECT_EQ(framesOf(list), c.expected);
        std::size_t pages = 0;
        for (const std::string& sql : log.statements()) pages += sql.starts_with("SELECT o.* FROM observations o WHERE (");
        EXPECT_EQ(pages, 1u) << "one page holds more than twenty contexts";
    }
}

TEST_F(FocusContextsTest, APendingFrameIsUnconfirmedMaterialWithItsVisibleText) {
    const std::int64_t frame = pending(0);
    EXPECT_EQ(contextOf(frame).excerpt, "Hello");
    EXPECT_EQ(contextOf(frame).gap, std::nullopt);
    EXPECT_TRUE(contexts(-1, 10).empty()) << "a brief unconfirmed stretch leaves no trace";
    const std::vector<FocusInput::Context> list = contexts(-1, 20);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].gap, "unconfirmedMaterial");
}

TEST_F(FocusContextsTest, ContextsStayCurrentUntilTheirFrameIsParsedAgainOrGone) {
    const std::int64_t parsed = material(0, "a");
    const std::int64_t unparsed = pending(3);
    const FocusInput::Context stable = contextOf(parsed);
    const FocusInput::Context before = contextOf(unparsed);
    EXPECT_TRUE(store->current({}));
    EXPECT_TRUE(store->current({stable, before}));

    resolveWith(*store, unparsed, handledParse());
    EXPECT_FALSE(store->current({stable, before})) << "parsed again";
    EXPECT_TRUE(store->current({stable, contextOf(unparsed)}));

    FocusInput::Context gone = stable;
    gone.frameID = 999;
    EXPECT_FALSE(store->current({gone}));
    FocusInput::Context otherMaterial = stable;
    otherMaterial.materialID = std::string(64, '0');
    EXPECT_FALSE(store->current({otherMaterial}));
}

TEST_F(FocusContextsTest, TheCacheIsEmptiedWhenItHoldsTwentyThousandFrames) {
    const std::int64_t frame = material(0, "a");
    for (std::int64_t i = 0; i < 19999; ++i) FocusProofsProbe::cacheContext(proofs(), 100000 + i, {});
    ASSERT_EQ(FocusProofsProbe::contextCount(proofs()), 19999u);
    contextOf(frame);
    EXPECT_EQ(FocusProofsProbe::contextCount(proofs()), 20000u) << "below the limit it grows";
    contextOf(frame);
    EXPECT_EQ(FocusProofsProbe::contextCount(proofs()), 1u);
}

}  // namespace
}  // namespace LocalStore
