#include "MacHost/Shell/IconReviewModel.hpp"

#include "Localization/Localization.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

struct Rendered {
    Expression state;
    AppTheme theme;
    int frame;
    bool playing;

    friend bool operator==(const Rendered&, const Rendered&) = default;
};

// A model that records every render, with the playback switch at that moment.
struct RecordingModel {
    RecordingModel() {
        model.setRender([this](Expression state, const AppTheme& theme, int frame) {
            renders.push_back({state, theme, frame, model.playing()});
        });
    }
    IconReviewModel model{Localization::Language::english};
    std::vector<Rendered> renders;
};

TEST(IconReviewModelTests, ReviewCommandsAreReadStrictly) {
    const ReviewCommand command{Expression::engaged, TolviShape::round, TolviColor::blue, 120};
    struct Case {
        const char* text;
        std::optional<ReviewCommand> command;
    };
    const Case cases[] = {
        {"engaged|round|blue|120", command},
        {"engaged||round|blue|120", command},
        {"|engaged|round|blue|120|", command},
        {"engaged|round|blue|+120", command},
        {"absorbed|drop|cream|540", ReviewCommand{Expression::absorbed, TolviShape::drop, TolviColor::cream, 540}},
        {"ready|frame|ink|0", ReviewCommand{Expression::ready, TolviShape::frame, TolviColor::ink, 0}},
        {"engaged|round|blue", std::nullopt},
        {"engaged|round|blue|541", std::nullopt},
        {"engaged|round|blue|-1", std::nullopt},
        {"engaged|round|blue| 120", std::nullopt},
        {"engaged|round|blue|120 ", std::nullopt},
        {"engaged|round|blue|12a", std::nullopt},
        {"engaged|round|blue|+", std::nullopt},
        {"engaged|round|blue|99999999999999999999999", std::nullopt},
        {"Engaged|round|blue|0", std::nullopt},
        {"engaged|Round|blue|0", std::nullopt},
        {"engaged|round|Blue|0", std::nullopt},
        {"engaged|round|blue|1|2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseReviewCommand(c.text), c.command) << c.text;
}

TEST(IconReviewModelTests, ACommandStopsPlaybackAndRendersEachStepEndingOnTheCommand) {
    RecordingModel recording;
    IconReviewModel& model = recording.model;
    model.setFrame(300);
    model.setPlaying(true);
    recording.renders.clear();
    model.apply({Expression::engaged, TolviShape::round, TolviColor::blue, 120});
    const AppTheme start{TolviShape::frame, TolviColor::ink};
    const std::vector<Rendered> expected{
        {Expression::engaged, start, 0, false},                                     // the frame back to 0
        {Expression::engaged, start, 0, false},                                     // the state
        {Expression::engaged, {TolviShape::round, TolviColor::ink}, 0, false},      // the shape
        {Expression::engaged, {TolviShape::round, TolviColor::blue}, 0, false},     // the colour
        {Expression::engaged, {TolviShape::round, TolviColor::blue}, 120, false},   // the frame
    };
    EXPECT_EQ(recording.renders, expected);
    EXPECT_FALSE(model.playing());
}

TEST(IconReviewModelTests, PlaybackWrapsAndStepsClampAndStop) {
    RecordingModel recording;
    IconReviewModel& model = recording.model;
    // Not playing: a tick does nothing.
    model.tick();
    EXPECT_EQ(model.frame(), 0);
    EXPECT_TRUE(recording.renders.empty());
    // Playing alone renders nothing.
    model.setPlaying(true);
    EXPECT_TRUE(recording.renders.empty());
    model.tick();
    EXPECT_EQ(model.frame(), 1);
    model.setFrame(540);
    model.tick();
    EXPECT_EQ(model.frame(), 0);
    EXPECT_EQ(recording.renders.back().frame, 0);
    EXPECT_TRUE(model.playing());

    struct Case {
        int from;
        int by;
        int to;
    };
    const Case cases[] = {{0, -1, 0}, {540, 1, 540}, {10, -1, 9}, {10, 1, 11}, {3, -100, 0}, {500, 100, 540}};
    for (const Case& c : cases) {
        model.setFrame(c.from);
        model.setPlaying(true);
        model.step(c.by);
        EXPECT_EQ(model.frame(), c.to) << c.from << " by " << c.by;
        EXPECT_FALSE(model.playing()) << c.from << " by " << c.by;
    }
    model.setFrame(77);
    model.setPlaying(true);
    model.reset();
    EXPECT_EQ(model.frame(), 0);
    EXPECT_FALSE(model.playing());
    // The scrubber's values stay in range.
    model.setFrame(900);
    EXPECT_EQ(model.frame(), 540);
}

TEST(IconReviewModelTests, ANewStateStartsAtFrameZero) {
    RecordingModel recording;
    IconReviewModel& model = recording.model;
    model.setState(Expression::idle);
    model.setFrame(200);
    recording.renders.clear();
    model.setState(Expression::failed);
    EXPECT_EQ(model.frame(), 0);
    ASSERT_FALSE(recording.renders.empty());
    EXPECT_EQ(recording.renders.back(), (Rendered{Expression::failed, model.theme(), 0, false}));
    // Also the same state again.
    model.setFrame(50);
    model.setState(Expression::failed);
    EXPECT_EQ(model.frame(), 0);
}

TEST(IconReviewModelTests, TheLanguageBecomesTheProcesssPreference) {
    const std::optional<Localization::Language> saved = Localization::preference();
    RecordingModel recording;
    int told = 0;
    recording.model.observe([&] { ++told; });
    recording.model.setLanguage(Localization::Language::japanese);
    EXPECT_EQ(Localization::preference(), Localization::Language::japanese);
    EXPECT_EQ(recording.model.language(), Localization::Language::japanese);
    EXPECT_EQ(recording.renders.size(), 1u);
    EXPECT_EQ(told, 1);
    Localization::setPreference(saved);
}

TEST(IconReviewModelTests, ReadOutsLabelsAndCaptions) {
    EXPECT_EQ(frameReadout(90), "90 / 540");
    EXPECT_EQ(timeReadout(90), "1.500 s");
    EXPECT_EQ(frameReadout(0), "0 / 540");
    EXPECT_EQ(timeReadout(540), "9.000 s");
    EXPECT_EQ(statusLabel(Expression::engaged, {TolviShape::round, TolviColor::blue}, 120),
              "Tolvi 图标逐帧验收：engaged · round · blue · 第 120 帧");
    struct Case {
        Expression state;
        const char* key;
    };
    const Case cases[] = {
        {Expression::ready, "design"},          {Expression::engaged, "design"},
        {Expression::noticing, "design"},       {Expression::idle, "waiting"},
        {Expression::identifying, "processing"}, {Expression::failed, "failure"},
        {Expression::daydreaming, "uncertain"}, {Expression::absorbed, "focused"},
    };
    for (const Case& c : cases) EXPECT_EQ(captionKey(c.state), c.key) << text(c.state);
}

}  // namespace
}  // namespace MacHost
