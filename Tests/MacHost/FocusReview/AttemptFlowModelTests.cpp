#include "MacHost/FocusReview/AttemptFlowModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace MacHost {
namespace {

using Outcome = Domain::FocusAnalysis::Attempt::Outcome;
using FlowModel = AttemptFlowModel;

Diagnosis attemptFlowModelDiagnosisOf(std::initializer_list<Outcome> outcomes) {
    Diagnosis diagnosis;
    for (Outcome outcome : outcomes) {
        Diagnosis::Attempt attempt;
        attempt.outcome = outcome;
        diagnosis.attempts.push_back(attempt);
        ++diagnosis.counts[outcome];
    }
    return diagnosis;
}

class AttemptFlowModelTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(AttemptFlowModelTests, WithoutAttemptsTheFlowIsAHairlineToADashedPlaceholder) {
    const FlowModel model(Diagnosis{}, 374);
    EXPECT_EQ(model.unit, 50);
    EXPECT_EQ(model.pills[0].text, "\u25B8 \u2014");
    EXPECT_EQ(model.pills[1].text, "\u25B8 \u2014");
    ASSERT_EQ(model.bands.size(), 1u);
    ASSERT_EQ(model.bands[0].curves.size(), 1u);
    const FlowModel::Curve& hairline = model.bands[0].curves[0];
    EXPECT_EQ(hairline.start, (FlowModel::Point{3, 4.5}));
    EXPECT_EQ(hairline.end, (FlowModel::Point{0.47 * 374, 4.5}));
    ASSERT_TRUE(model.dashedLine.has_value());
    EXPECT_EQ(model.dashedLine->from, (FlowModel::Point{0.47 * 374, 5}));
    EXPECT_EQ(model.dashedLine->to, (FlowModel::Point{370, 5}));
    ASSERT_TRUE(model.placeholder.has_value());
    EXPECT_EQ(model.placeholder->x, 366);
    ASSERT_EQ(model.brackets.size(), 2u);
    EXPECT_EQ(model.brackets[0].x, 3);
    EXPECT_EQ(model.brackets[0].height, 2);
    EXPECT_EQ(model.brackets[1].x, 0.47 * 374);
    EXPECT_EQ(model.brackets[1].height, 2);
    for (const FlowModel::Stage& stage : model.stages) EXPECT_EQ(stage.count, 0);
    EXPECT_EQ(model.canvasHeight, 88);
    EXPECT_TRUE(model.callouts.empty());
    EXPECT_EQ(model.layout.rows, 1);
    EXPECT_EQ(model.viewHeight, 112);
    EXPECT_EQ(FlowModel::viewHeightFor(Diagnosis{}, 501), 112);
}

TEST_F(AttemptFlowModelTests, OneInterruptedAttemptLeavesAtStageTwo) {
    const FlowModel model(attemptFlowModelDiagnosisOf({Outcome::interrupted}), 501);
    EXPECT_EQ(model.unit, 50);
    ASSERT_EQ(model.bands.size(), 2u);  // demanding, then the loss
    EXPECT_EQ(model.bands[0].curves.size(), 25u);
    EXPECT_EQ(model.bands[0].curves.back().start.y, 4.5 + 49);
    ASSERT_EQ(model.layout.nodes.size(), 1u);
    EXPECT_DOUBLE_EQ(model.layout.nodes[0].x, 0.78 * 501);
    EXPECT_EQ(model.layout.nodes[0].y, 76);
    ASSERT_EQ(model.callouts.size(), 1u);
    EXPECT_EQ(model.callouts[0].label, "被打断");
    EXPECT_EQ(model.callouts[0].count, "1");
    EXPECT_EQ(model.callouts[0].share, "100%");
    EXPECT_EQ(model.pills[0].text, "\u25B8 100.0%");
    EXPECT_EQ(model.pills[1].text, "\u25B8 0.0%");
    EXPECT_EQ(model.bands[1].ink, FlowModel::Ink::outcome);
    EXPECT_EQ(model.bands[1].outcome, Outcome::interrupted);
    EXPECT_TRUE(model.placeholder.has_value());
    EXPECT_EQ(model.canvasHeight, 132);
    EXPECT_EQ(model.viewHeight, 156);
}

TEST_F(AttemptFlowModelTests, TwoShallowAttemptsLeaveAtStageOne) {
    const FlowModel model(attemptFlowModelDiagnosisOf({Outcome::shallow, Outcome::shallow}), 374);
    EXPECT_EQ(model.unit, 25);
    EXPECT_EQ(model.demanding, 0);
    ASSERT_EQ(model.layout.nodes.size(), 1u);
    EXPECT_DOUBLE_EQ(model.layout.nodes[0].x, 0.27 * 374);
    ASSERT_EQ(model.bands.size(), 2u);
    const FlowModel::Band& ribbon = model.bands[1];
    EXPECT_EQ(ribbon.outcome, Outcome::shallow);
    ASSERT_EQ(ribbon.curves.size(), 25u);
    EXPECT_EQ(ribbon.curves.front().start, (FlowModel::Point{3, 4.5}));
    EXPECT_EQ(ribbon.curves.back().start.y, 4.5 + 49);
    EXPECT_DOUBLE_EQ(ribbon.curves.front().end.x, 0.27 * 374);
    EXPECT_EQ(ribbon.curves.front().end.y, 76.5);
    EXPECT_EQ(model.pills[0].text, "\u25B8 0.0%");
    EXPECT_EQ(model.pills[1].text, "\u25B8 \u2014");
    EXPECT_EQ(model.canvasHeight, 132);
}

TEST_F(AttemptFlowModelTests, RunningAndJudgedAttemptsContinueToStageThreeAsAPaleBand) {
    const FlowModel model(
        attemptFlowModelDiagnosisOf({Outcome::deepWork, Outcome::pending, Outcome::judging, Outcome::interrupted}), 501);
    EXPECT_EQ(model.unit, 12.5);
    EXPECT_EQ(model.stages[2].count, 1);
    EXPECT_EQ(model.stages[2].note, "1 进行中 · 1 判断中");
    EXPECT_EQ(model.stages[0].note, std::nullopt);
    ASSERT_EQ(model.bands.size(), 4u);
    const FlowModel::Band& enteredBand = model.bands[1];
    const FlowModel::Band& pendingBand = model.bands[2];
    const FlowModel::Band& interrupted = model.bands[3];
    EXPECT_EQ(enteredBand.curves.front().start.y, 4.5);
    EXPECT_EQ(enteredBand.opacity, 1);
    EXPECT_EQ(pendingBand.curves.front().start.y, 17);
    EXPECT_EQ(pendingBand.opacity, 0.45);
    EXPECT_EQ(interrupted.curves.front().start.x, 0.47 * 501);
    EXPECT_EQ(interrupted.curves.front().start.y, 42);
    EXPECT_FALSE(model.dashedLine.has_value());
    EXPECT_FALSE(model.placeholder.has_value());
    const FlowModel::Bracket& stage3 = model.brackets.back();
    EXPECT_EQ(stage3.x, 497);
    EXPECT_EQ(stage3.height, 37.5);
    EXPECT_EQ(model.pills[0].text, "\u25B8 100.0%");
    EXPECT_EQ(model.pills[1].text, "\u25B8 25.0%");
    EXPECT_EQ(model.pills[1].centre.y, 37.5 / 2 + 4);
}

TEST_F(AttemptFlowModelTests, BandsSpreadTheirCurvesOverTheThickness) {
    struct Case {
        double thickness;
        std::size_t curves;
        double firstY;
        double lastY;
    };
    const Case cases[] = {
        {0, 1, 10, 10},       // a single curve at the start
        {2, 1, 10.5, 10.5},   // one curve in the middle of the spread
        {3, 2, 10, 12},       // 1.5 rounds away from zero
        {12.5, 6, 10, 21.5},
        {50, 25, 10, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thickness);
        const auto curves = FlowModel::bandCurves(c.thickness, {0, 10}, {100, 60});
        ASSERT_EQ(curves.size(), c.curves);
        EXPECT_EQ(curves.front().start.y, c.firstY);
        EXPECT_EQ(curves.back().start.y, c.lastY);
        EXPECT_EQ(curves.back().end.y, c.lastY + 50);
        EXPECT_EQ(curves.front().control1, (FlowModel::Point{50, c.firstY}));
        EXPECT_EQ(curves.front().control2, (FlowModel::Point{50, c.firstY + 50}));
    }
}

TEST_F(AttemptFlowModelTests, CalloutWidthsAndPercentages) {
    EXPECT_EQ(FlowModel::calloutWidth({Outcome::interrupted, 2, 1}, 501), 102.5);
    EXPECT_EQ(FlowModel::calloutWidth({Outcome::interrupted, 12, 1}, 501), 109.5);
    EXPECT_EQ(FlowModel::calloutWidth({Outcome::interrupted, 2, 1}, 80), 80);
    EXPECT_EQ(FlowModel::estimatedWidth("ab·被"), 6 + 6 + 6 + 10.5);
    EXPECT_EQ(FlowModel::shareText(1.0 / 3), "33%");
    EXPECT_EQ(FlowModel::pillText(1, 3), "\u25B8 33.3%");
    EXPECT_EQ(FlowModel::pillText(3, 4), "\u25B8 75.0%");
}

TEST_F(AttemptFlowModelTests, CalloutsThatCannotShareARowWrap) {
    const Diagnosis four = attemptFlowModelDiagnosisOf({Outcome::interrupted, Outcome::away, Outcome::short_, Outcome::unconfirmed});
    const double width = 200;
    const FlowModel model(four, width);
    ASSERT_EQ(model.layout.callouts.size(), 4u);
    int lastRow = -1;
    for (std::size_t i = 0; i < model.layout.callouts.size(); ++i) {
        SCOPED_TRACE(i);
        const FlowModel::Placed& placed = model.layout.callouts[i];
        const FlowModel::Node& node = model.layout.nodes[i];
        EXPECT_EQ(placed.row, lastRow + 1);  // none fits after the one before it
        lastRow = placed.row;
        const double wished = node.x - placed.width / 2;
        EXPECT_DOUBLE_EQ(placed.x, std::max(0.0, std::min(wished, width - placed.width)));
        EXPECT_LE(placed.x + placed.width, width);
        EXPECT_EQ(model.callouts[i].centre.y, model.canvasHeight + 24 * placed.row + 10);
    }
    EXPECT_EQ(model.layout.rows, 4);
    EXPECT_EQ(model.viewHeight, model.canvasHeight + 4 * 24);
    EXPECT_EQ(FlowModel::viewHeightFor(four, width), model.viewHeight);
    EXPECT_EQ(FlowModel::viewHeightFor(four, 1000), model.canvasHeight + 24);
}

TEST_F(AttemptFlowModelTests, CalloutsOnOneRowArePushedApartAndKeptInside) {
    // Two losses whose wished callouts overlap, near the right edge.
    const FlowModel model(attemptFlowModelDiagnosisOf({Outcome::interrupted, Outcome::away}), 260);
    ASSERT_EQ(model.layout.callouts.size(), 2u);
    const FlowModel::Placed& a = model.layout.callouts[0];
    const FlowModel::Placed& b = model.layout.callouts[1];
    EXPECT_EQ(a.row, 0);
    EXPECT_EQ(b.row, 0);
    EXPECT_EQ(model.layout.rows, 1);
    EXPECT_DOUBLE_EQ(b.x - (a.x + a.width), 4);
    EXPECT_DOUBLE_EQ(b.x + b.width, 260);
    EXPECT_GE(a.x, 0);
}

TEST(AttemptFlowModelLanguageTests, AccessibilityTexts) {
    const Diagnosis diagnosis = attemptFlowModelDiagnosisOf({Outcome::shallow, Outcome::deepWork, Outcome::interrupted});
    struct Case {
        Localization::Language language;
        const char* label;
        const char* value;
    };
    const Case cases[] = {
        {Localization::Language::simplifiedChinese, "尝试 3, 深度任务 2, 满 30 分 1", "浅层任务 1, 被打断 1"},
        {Localization::Language::english, "Attempt 3, Demanding 2, 30 min 1", "Shallow work 1, Interrupted 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const LanguageScope scope(c.language);
        const FlowModel model(diagnosis, 374);
        EXPECT_EQ(model.accessibilityLabel, c.label);
        EXPECT_EQ(model.accessibilityValue, c.value);
    }
}

}  // namespace
}  // namespace MacHost
