#include "MacHost/Shell/MascotAnimator.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Desktop/DisplaySleep.hpp"
#include "Platform/Session/LoginSession.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace MacHost {
namespace {

constexpr double frame = 1.0 / 60;

class MascotAnimatorTest : public ::testing::Test {
protected:
    MascotAnimatorTest() {
        auto source = std::make_unique<ManualTimerSource>();
        timer = source.get();
        animator = std::make_unique<MascotAnimator>(std::move(source), clock);
        animator->setChanged([this] { ++drawn; });
    }

    // Everything clear: shown, awake, active, motion allowed.
    void showAndClear() {
        animator->setHasWindow(true);
        ASSERT_TRUE(timer->pending());
    }

    // Lets the clock run `seconds` and fires the pending timer.
    void tickAfter(double seconds) {
        clock->advance(seconds);
        ASSERT_TRUE(timer->fire());
    }

    static TolviFrame stillFrame(Expression expression, TolviShape shape) {
        TolviMotion motion;
        motion.fullReset(expression);
        return motion.sample(shape, false);
    }

    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.uptime = 100});
    ManualTimerSource* timer = nullptr;
    std::unique_ptr<MascotAnimator> animator;
    int drawn = 0;
};

TEST_F(MascotAnimatorTest, NeverShownHasNoTimerAndTheStillIdleEyes) {
    EXPECT_FALSE(timer->pending());
    EXPECT_FALSE(animator->animating());
    EXPECT_EQ(animator->theme(), (AppTheme{TolviShape::frame, TolviColor::ink}));
    EXPECT_EQ(animator->frame(), stillFrame(Expression::idle, TolviShape::frame));
    EXPECT_FALSE(animator->frame().eyes.empty());
    // Conditions that change while hidden still arm nothing.
    animator->setState(Expression::engaged);
    animator->setAnimationAllowed(false);
    animator->setAnimationAllowed(true);
    EXPECT_FALSE(timer->pending());
}

TEST_F(MascotAnimatorTest, AllClearArmsOneFrameWithATenthTolerance) {
    showAndClear();
    EXPECT_DOUBLE_EQ(timer->pending()->seconds, frame);
    EXPECT_DOUBLE_EQ(timer->pending()->tolerance, frame / 10);
    EXPECT_TRUE(animator->animating());
}

TEST_F(MascotAnimatorTest, EachGateStopsTheTimerAndShowsOneStillFrame) {
    struct Row {
        const char* name;
        std::function<void(MascotAnimator&)> close;
        Expression shown;  // the expression whose still eyes are on show
    };
    const AppTheme theme{TolviShape::round, TolviColor::ink};
    const Row rows[] = {
        {"no window", [](MascotAnimator& a) { a.setHasWindow(false); }, Expression::engaged},
        {"sleep", [](MascotAnimator& a) { a.setSleeping(true); }, Expression::engaged},
        {"display sleep", [](MascotAnimator& a) { a.setDisplaySleeping(true); }, Expression::engaged},
        {"session inactive", [](MascotAnimator& a) { a.setSessionInactive(true); }, Expression::engaged},
        {"reduce motion", [](MascotAnimator& a) { a.setReduceMotion(true); }, Expression::engaged},
        {"absorbed", [](MascotAnimator& a) { a.setState(Expression::absorbed); }, Expression::absorbed},
        {"not allowed", [](MascotAnimator& a) { a.setAnimationAllowed(false); }, Expression::engaged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = std::make_unique<ManualTimerSource>();
        ManualTimerSource& rowTimer = *source;
        MascotAnimator rowAnimator(std::move(source), clock);
        rowAnimator.setTheme(theme);
        rowAnimator.setState(Expression::engaged);
        rowAnimator.setHasWindow(true);
        // Some motion first, so that a still frame differs from the animated one.
        for (int i = 0; i < 30; ++i) {
            clock->advance(frame);
            ASSERT_TRUE(rowTimer.fire());
        }
        ASSERT_TRUE(rowTimer.pending());
        int rowDrawn = 0;
        rowAnimator.setChanged([&] { ++rowDrawn; });

        row.close(rowAnimator);

        EXPECT_FALSE(rowTimer.pending());
        EXPECT_FALSE(rowAnimator.animating());
        EXPECT_EQ(rowDrawn, 1);
        EXPECT_EQ(rowAnimator.frame(), stillFrame(row.shown, theme.shape));
    }
}

TEST_F(MascotAnimatorTest, ReviewModeStopsTheTimerAndStaysStill) {
    showAndClear();
    tickAfter(frame);
    drawn = 0;
    animator->showReviewFrame(Expression::ready, AppTheme{TolviShape::drop, TolviColor::ink}, 0);
    EXPECT_FALSE(timer->pending());
    EXPECT_EQ(drawn, 1);
    // Frame 0 of `ready`: its base poses, fully open, gaze 0.
    TolviMotion ready;
    ready.fullReset(Expression::ready);
    EXPECT_EQ(animator->frame(), ready.sample(TolviShape::drop, true));
    EXPECT_EQ(animator->motion().gaze, TolviMotion::Gaze{});

    for (Expression next : {Expression::engaged, Expression::failed}) {
        animator->setState(next);
        animator->setHasWindow(false);
        animator->setHasWindow(true);
        animator->setSleeping(false);
        EXPECT_FALSE(timer->pending());
        EXPECT_EQ(animator->frame(), stillFrame(next, TolviShape::drop));
    }
}

TEST_F(MascotAnimatorTest, AReviewFrameStaysWhateverTheViewsVisibilityDoes) {
    const AppTheme theme{TolviShape::round, TolviColor::blue};
    animator->showReviewFrame(Expression::engaged, theme, 120);
    const TolviFrame shown = animator->frame();
    ASSERT_NE(shown, stillFrame(Expression::engaged, TolviShape::round));
    const std::function<void()> changes[] = {
        [&] { animator->setHasWindow(true); },          [&] { animator->setSleeping(true); },
        [&] { animator->setSleeping(false); },          [&] { animator->setDisplaySleeping(true); },
        [&] { animator->setDisplaySleeping(false); },   [&] { animator->setSessionInactive(true); },
        [&] { animator->setSessionInactive(false); },   [&] { animator->setReduceMotion(true); },
        [&] { animator->setReduceMotion(false); },      [&] { animator->setHasWindow(false); },
    };
    for (const auto& change : changes) {
        change();
        EXPECT_EQ(animator->frame(), shown);
        EXPECT_FALSE(timer->pending());
    }
}

TEST_F(MascotAnimatorTest, ReviewFramesPastTheLastAreTheLast) {
    const AppTheme theme{TolviShape::hexagon, TolviColor::ink};
    TolviMotion expected;
    expected.fullReset(Expression::daydreaming);
    for (int i = 0; i < 540; ++i) expected.advance(frame);
    for (int shown : {540, 1000}) {
        SCOPED_TRACE(shown);
        animator->showReviewFrame(Expression::daydreaming, theme, shown);
        EXPECT_EQ(animator->motion(), expected);
        EXPECT_EQ(animator->frame(), expected.sample(theme.shape, true));
        EXPECT_EQ(animator->theme(), theme);
    }
    // Frame 539 is another picture: the steps are counted, not capped early.
    animator->showReviewFrame(Expression::daydreaming, theme, 539);
    EXPECT_NE(animator->motion().elapsed, expected.elapsed);
}

TEST_F(MascotAnimatorTest, TheSameExpressionChangesNothingAnotherRestartsWithABlink) {
    showAndClear();
    for (int i = 0; i < 10; ++i) tickAfter(frame);
    const TolviMotion before = animator->motion();
    const auto pending = timer->pending();
    drawn = 0;

    animator->setState(Expression::idle);
    EXPECT_EQ(animator->motion(), before);
    EXPECT_EQ(drawn, 0);
    // The running timer was not restarted.
    ASSERT_TRUE(timer->pending());
    EXPECT_DOUBLE_EQ(timer->pending()->seconds, pending->seconds);

    animator->setState(Expression::noticing);
    EXPECT_EQ(animator->motion().state, Expression::noticing);
    EXPECT_EQ(animator->motion().stateTime, 0);
    EXPECT_EQ(animator->motion().blinkStart, before.elapsed);
    ASSERT_TRUE(timer->pending());
    EXPECT_DOUBLE_EQ(timer->pending()->seconds, frame);
    // The first frame after the restart is drawn even when nothing moved.
    drawn = 0;
    tickAfter(frame);
    EXPECT_EQ(drawn, 1);
}

TEST_F(MascotAnimatorTest, TheFirstTickAfterADisplaySleepAdvancesOneFrame) {
    showAndClear();
    for (int i = 0; i < 5; ++i) tickAfter(frame);
    animator->setDisplaySleeping(true);
    clock->advance(10);
    animator->setDisplaySleeping(false);
    const double elapsed = animator->motion().elapsed;
    drawn = 0;
    tickAfter(frame);
    EXPECT_NEAR(animator->motion().elapsed - elapsed, frame, 1e-9);
    EXPECT_EQ(drawn, 1);
}

TEST_F(MascotAnimatorTest, TicksCatchUpAQuarterSecondAtMost) {
    struct Row {
        double gap;
        double advanced;
    };
    for (const Row& row : {Row{0.1, 0.1}, Row{0.25, 0.25}, Row{5, 0.25}}) {
        SCOPED_TRACE(row.gap);
        animator->setHasWindow(false);
        showAndClear();
        tickAfter(frame);
        const double elapsed = animator->motion().elapsed;
        tickAfter(row.gap);
        EXPECT_NEAR(animator->motion().elapsed - elapsed, row.advanced, 1e-9);
    }
}

TEST_F(MascotAnimatorTest, TicksReArmWithThePacersDelay) {
    showAndClear();
    // Idle at rest sleeps longer than a frame, never past 13 frames, and wakes right at the first
    // blink, due at 2.1 s.
    double longest = 0;
    while (animator->motion().blinkCount == 0) {
        ASSERT_LT(animator->motion().elapsed, 3);
        const double delay = timer->pending()->seconds;
        longest = std::max(longest, delay);
        EXPECT_GT(delay, 0);
        EXPECT_LE(delay, 13 * frame + 1e-9);
        EXPECT_DOUBLE_EQ(timer->pending()->tolerance, delay / 10);
        tickAfter(delay);
    }
    EXPECT_GT(longest, frame);
    EXPECT_GE(animator->motion().blinkStart, 2.1);
    EXPECT_LT(animator->motion().blinkStart, 2.1 + 0.01);
    // During the blink every frame is drawn.
    EXPECT_DOUBLE_EQ(timer->pending()->seconds, frame);
}

TEST_F(MascotAnimatorTest, AListenerThatStopsTheAnimationIsNotOverruled) {
    showAndClear();
    animator->setChanged([this] { animator->stopAnimation(); });
    tickAfter(frame);
    EXPECT_FALSE(timer->pending());
    // A stale expiry after the stop does nothing.
    animator->setChanged({});
    timer->arm(1, 0);
    const TolviMotion before = animator->motion();
    ASSERT_TRUE(timer->fire());
    EXPECT_EQ(animator->motion(), before);
    EXPECT_FALSE(timer->pending());
}

TEST_F(MascotAnimatorTest, ObservedSessionAndAppearanceGateOnTheMainThread) {
    Platform::ManualExecutor executor;
    auto main = std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    Platform::LocalNotificationCenter lifecycle;
    Platform::ScriptedAppearance appearance(main);
    animator->observe(main, lifecycle, appearance);
    showAndClear();

    struct Row {
        std::string_view stop;
        std::string_view resume;
    };
    for (const Row& row : {Row{Platform::SessionNotification::willSleep, Platform::SessionNotification::didWake},
                           Row{Platform::DisplaySleepNotification::screensDidSleep,
                               Platform::DisplaySleepNotification::screensDidWake},
                           Row{Platform::SessionNotification::sessionDidResignActive,
                               Platform::SessionNotification::sessionDidBecomeActive}}) {
        SCOPED_TRACE(row.stop);
        EXPECT_EQ(lifecycle.post(row.stop), 1u);
        EXPECT_TRUE(timer->pending());  // not before the main thread runs
        executor.drain();
        EXPECT_FALSE(timer->pending());
        lifecycle.post(row.resume);
        executor.drain();
        EXPECT_TRUE(timer->pending());
    }

    appearance.setReduceMotion(true);
    executor.drain();
    EXPECT_FALSE(timer->pending());
    appearance.setReduceMotion(false);
    executor.drain();
    EXPECT_TRUE(timer->pending());

    drawn = 0;
    appearance.setColorScheme(Platform::ColorScheme::dark);
    executor.drain();
    EXPECT_EQ(drawn, 1);

    // A notification that reaches the main thread after the animator ended does nothing; the ended
    // animator observes nothing more.
    lifecycle.post(Platform::SessionNotification::willSleep);
    animator.reset();
    executor.drain();
    EXPECT_EQ(lifecycle.observers(Platform::SessionNotification::willSleep), 0u);
    EXPECT_EQ(lifecycle.post(Platform::SessionNotification::didWake), 0u);
}

TEST_F(MascotAnimatorTest, ReduceMotionIsReadWhenObservingStarts) {
    Platform::ManualExecutor executor;
    auto main = std::make_shared<Platform::ExecutorMainThread>(executor.executor());
    Platform::LocalNotificationCenter lifecycle;
    Platform::ScriptedAppearance appearance(main);
    appearance.setReduceMotion(true);
    executor.drain();
    animator->observe(main, lifecycle, appearance);
    animator->setHasWindow(true);
    EXPECT_FALSE(timer->pending());
    animator.reset();  // before the centers it observes
}

}  // namespace
}  // namespace MacHost
