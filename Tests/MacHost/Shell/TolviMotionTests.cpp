#include "MacHost/Shell/TolviMotion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace MacHost {
namespace {

constexpr double step = 1.0 / 60;

TEST(TolviMotion, BlinksFollowTheScheduleInTurn) {
    TolviMotion motion;
    std::vector<double> starts;
    std::int64_t seen = 0;
    while (starts.size() < 7) {
        motion.advance(step);
        if (motion.blinkCount != seen) {
            seen = motion.blinkCount;
            starts.push_back(motion.blinkStart);
            EXPECT_EQ(motion.blinkStart, motion.elapsed);
        }
    }
    // Each blink starts at the first step reaching its due time: 2.1, then +3.7, +2.6, +0.3, +4.5, +3.1, +3.7.
    const double intervals[] = {3.7, 2.6, 0.3, 4.5, 3.1, 3.7};
    EXPECT_GE(starts[0], 2.1);
    EXPECT_LT(starts[0] - step, 2.1);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(starts[i], starts[i - 1] + intervals[i - 1]);
        EXPECT_LT(starts[i] - step, starts[i - 1] + intervals[i - 1]);
    }
    const double about[] = {2.1, 5.8, 8.4, 8.7, 13.2, 16.3, 20.0};
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], about[i], 0.1) << i;
}

TEST(TolviMotion, BlinkOpennessAndTheShutHeight) {
    struct Row {
        double d;
        double openness;
    };
    for (const Row& row : {Row{0.035, 0.5}, Row{0.07, 0}, Row{0.13, 0.5}, Row{0.19, 1}, Row{0.5, 1}, Row{-0.01, 1}}) {
        SCOPED_TRACE(row.d);
        TolviMotion motion;  // idle: both eyes 2.5 high
        motion.blinkStart = 10;
        motion.elapsed = 10 + row.d;
        const TolviFrame frame = motion.sample(TolviShape::round, true);
        for (const TolviEyeSample& eye : frame.eyes) EXPECT_NEAR(eye.height, std::max(row.openness * 2.5, 0.45), 1e-9);
        // Without animation the eyes are open.
        for (const TolviEyeSample& eye : motion.sample(TolviShape::round, false).eyes) EXPECT_EQ(eye.height, 2.5);
    }
}

TEST(TolviMotion, RoundEyesWithNoGazeSitOnTheSphere) {
    TolviMotion motion;
    motion.fullReset(Expression::idle);
    ASSERT_EQ(motion.gaze, TolviMotion::Gaze{});
    const TolviFrame frame = motion.sample(TolviShape::round, false);
    ASSERT_EQ(frame.eyes.size(), 2u);
    const double side = 5.4 * std::sin(0.48);
    const double expectedX[] = {9 - side, 9 + side};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Affine& t = frame.eyes[i].transform;
        EXPECT_NEAR(t.tx, expectedX[i], 1e-12);
        EXPECT_NEAR(t.ty, 9, 1e-12);
        EXPECT_NEAR(t.a, std::cos(0.48), 1e-12);
        EXPECT_EQ(t.b, 0);
        EXPECT_EQ(t.c, 0);
        EXPECT_EQ(t.d, 1);
        EXPECT_FALSE(frame.eyes[i].cross || frame.eyes[i].inward || frame.eyes[i].right);
    }
    EXPECT_NEAR(frame.eyes[0].transform.tx, 6.506, 1e-3);
    EXPECT_NEAR(frame.eyes[1].transform.tx, 11.494, 1e-3);
}

TEST(TolviMotion, StepsAreLimitedAndThePacerTakesWholeSteps) {
    TolviMotion motion;
    motion.advance(0.5);
    EXPECT_EQ(motion.elapsed, 0.05);
    for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        TolviMotion still;
        still.advance(bad);
        EXPECT_EQ(still.elapsed, 0);
        EXPECT_EQ(still, TolviMotion{});
    }

    // The pacer's 0.5 is ten steps of 0.05: the same motion as ten direct steps.
    TolviMotion paced;
    FramePacer pacer;
    pacer.advance(paced, 0.5, TolviShape::round);
    TolviMotion direct;
    for (int i = 0; i < 10; ++i) direct.advance(0.05);
    EXPECT_NEAR(paced.elapsed, 0.5, 1e-12);
    EXPECT_EQ(paced, direct);
}

TEST(FramePacer, DelaysFollowBlinksAndTheLookAhead) {
    // During a blink the delay is exactly one frame.
    TolviMotion blinking;
    FramePacer pacer;
    blinking.blinkAt = 0.01;
    const FramePacer::Step first = pacer.advance(blinking, step, TolviShape::round);
    ASSERT_TRUE(first.frame);
    EXPECT_EQ(first.delay, step);

    // Absorbed never changes: a frame only the first time, then 13/60 each tick.
    TolviMotion absorbed;
    absorbed.fullReset(Expression::absorbed);
    FramePacer still;
    EXPECT_TRUE(still.advance(absorbed, step, TolviShape::drop).frame);
    double thirteen = step;
    for (int i = 0; i < 12; ++i) thirteen += step;
    for (int tick = 0; tick < 30; ++tick) {
        const FramePacer::Step next = still.advance(absorbed, step, TolviShape::drop);
        EXPECT_FALSE(next.frame);
        EXPECT_EQ(next.delay, thirteen);
        EXPECT_DOUBLE_EQ(next.delay, 13.0 / 60);
    }
    const TolviFrame& drawn = *still.drawn;
    EXPECT_TRUE(drawn.eyes[0].inward && !drawn.eyes[0].right && drawn.eyes[1].right);
    EXPECT_EQ(drawn.eyes[0].transform, (Affine{0.75, 0, 0, 0.75, 2.25 + 0.75 * 6.25, 18 - 4 - 9 * 0.75}));

    // Before the next blink, the delay is the time to it when nothing moves sooner.
    TolviMotion waiting;
    waiting.fullReset(Expression::absorbed);
    waiting.state = Expression::engaged;
    waiting.current = TolviMotion::basePoses(Expression::engaged);
    waiting.gaze = TolviMotion::gazeAt(Expression::engaged, 0);
    waiting.blinkAt = 0.05;
    FramePacer near;
    const FramePacer::Step soon = near.advance(waiting, 0.0, TolviShape::round);
    EXPECT_TRUE(soon.frame);
    EXPECT_NEAR(soon.delay, 0.051, 1e-12);
}

TEST(TolviMotion, ReadyShutsItsEyesInTheRoutineAndFailedShakesByFmod) {
    struct Row {
        double u;
        bool shut;
    };
    for (const Row& row : {Row{4.87, true}, Row{4.88, true}, Row{4.89, true}, Row{4.7, false}, Row{5.02, false},
                           Row{5.5, false}, Row{7.2 + 4.88, true}}) {
        SCOPED_TRACE(row.u);
        TolviMotion motion;
        motion.fullReset(Expression::ready);
        motion.stateTime = row.u;
        const TolviFrame frame = motion.sample(TolviShape::round, true);
        for (std::size_t i = 0; i < 2; ++i) {
            if (row.shut)
                EXPECT_EQ(frame.eyes[i].height, 0.45);
            else
                EXPECT_EQ(frame.eyes[i].height, motion.current[i].height);
        }
    }
    // At t = 3.0 the decay uses fmod (3.0), where remainder would give -0.8.
    const TolviMotion::Gaze shake = TolviMotion::gazeAt(Expression::failed, 3.0);
    EXPECT_EQ(shake.yaw, 0.15 * std::sin(27.0) * std::exp(-6.0));
    EXPECT_NE(shake.yaw, 0.15 * std::sin(27.0) * std::exp(1.6));
    EXPECT_EQ(TolviMotion::gazeAt(Expression::failed, 4.0).yaw, 0.15 * std::sin(36.0) * std::exp(-2 * std::fmod(4.0, 3.8)));
    TolviMotion failed;
    failed.fullReset(Expression::failed);
    for (const TolviEyeSample& eye : failed.sample(TolviShape::round, true).eyes) EXPECT_TRUE(eye.cross);
}

TEST(TolviFrame, DistanceComparesPairedEyes) {
    const TolviEyeSample eye{.transform = Affine::translation(5, 9), .width = 3, .height = 4};
    const TolviFrame frame{{eye, eye}};
    TolviFrame mirrored = frame;
    mirrored.eyes[1].right = true;
    EXPECT_EQ(frame.distance(mirrored), 0);

    TolviFrame crossed = frame;
    crossed.eyes[0].cross = true;
    EXPECT_EQ(frame.distance(crossed), std::numeric_limits<double>::infinity());
    TolviFrame bracket = frame;
    bracket.eyes[1].inward = true;
    EXPECT_EQ(frame.distance(bracket), std::numeric_limits<double>::infinity());

    EXPECT_EQ(frame.distance(TolviFrame{}), 0);
    EXPECT_EQ(TolviFrame{}.distance(frame), 0);

    TolviFrame turned = frame;
    turned.eyes[0].transform.b = 0.04;  // 2.5 × 0.04 = 0.1
    turned.eyes[1].transform.tx += 0.05;
    EXPECT_DOUBLE_EQ(frame.distance(turned), 0.1);
    TolviFrame taller = frame;
    taller.eyes[1].height = 4.3;
    taller.eyes.push_back(eye);  // unpaired: ignored
    EXPECT_NEAR(frame.distance(taller), 0.3, 1e-12);
}

TEST(TolviMotion, FullResetsReplayAndStillResetsKeepTheTimes) {
    const auto run = [] {
        TolviMotion motion;
        motion.advance(0.05);
        motion.change(Expression::failed);
        motion.fullReset(Expression::engaged);
        std::vector<TolviFrame> frames;
        for (int i = 0; i < 540; ++i) {
            motion.advance(step);
            frames.push_back(motion.sample(TolviShape::cloud, true));
        }
        return frames;
    };
    EXPECT_EQ(run(), run());

    TolviMotion motion;
    for (int i = 0; i < 100; ++i) motion.advance(step);
    motion.change(Expression::noticing);
    for (int i = 0; i < 10; ++i) motion.advance(step);
    const TolviMotion before = motion;
    motion.stillReset();
    EXPECT_EQ(motion.elapsed, before.elapsed);
    EXPECT_EQ(motion.stateTime, before.stateTime);
    EXPECT_EQ(motion.blinkAt, before.blinkAt);
    EXPECT_EQ(motion.blinkStart, before.blinkStart);
    EXPECT_EQ(motion.blinkCount, before.blinkCount);
    EXPECT_EQ(motion.current, TolviMotion::basePoses(Expression::noticing));
    EXPECT_EQ(motion.gaze, TolviMotion::gazeAt(Expression::noticing, 0));

    // A change of expression restarts its time and blinks once from now.
    motion.change(Expression::idle);
    EXPECT_EQ(motion.stateTime, 0);
    EXPECT_EQ(motion.blinkStart, motion.elapsed);
}

}  // namespace
}  // namespace MacHost
