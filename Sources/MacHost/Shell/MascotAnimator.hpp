#pragma once

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Composition/Expression.hpp"
#include "MacHost/Shell/TolviMotion.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Desktop/Appearance.hpp"
#include "Platform/Session/NotificationCenter.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace MacHost {

// The one timer of an animator: armed for a delay, it calls its handler once. The application's is a
// single-shot QTimer; tests use ManualTimerSource.
class MascotTimerSource {
public:
    virtual ~MascotTimerSource() = default;

    // The work to run at each expiry; set once, by the animator that owns the source.
    virtual void setHandler(std::function<void()> handler) = 0;
    // Arms the timer to fire once after `seconds`, allowed to be `tolerance` seconds late; a timer
    // already pending is replaced.
    virtual void arm(double seconds, double tolerance) = 0;
    // Drops the pending timer, if any.
    virtual void disarm() = 0;
};

// A timer that fires when the test says so.
class ManualTimerSource final : public MascotTimerSource {
public:
    struct Request {
        double seconds = 0;
        double tolerance = 0;
    };

    void setHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void arm(double seconds, double tolerance) override { pending_ = Request{seconds, tolerance}; }
    void disarm() override { pending_.reset(); }

    // The pending timer, if any.
    const std::optional<Request>& pending() const { return pending_; }
    // Runs the pending timer's handler (the timer is spent first); false when none was pending.
    bool fire();

private:
    std::function<void()> handler_;
    std::optional<Request> pending_;
};

// The mascot's animation, apart from any drawing: the motion and its pacer, the theme, the frame on
// show, and one timer that runs while somebody can see the mascot. Main thread only. Whoever draws
// listens through `setChanged` and reads `theme()` and `frame()`.
class MascotAnimator {
public:
    static constexpr double frameInterval = 1.0 / 60;
    // Review frames go at most this far: nine seconds of frames.
    static constexpr int lastReviewFrame = 540;

    // Media time is the clock's uptime.
    MascotAnimator(std::unique_ptr<MascotTimerSource> timer, std::shared_ptr<Platform::Clock> clock);
    ~MascotAnimator();
    MascotAnimator(const MascotAnimator&) = delete;
    MascotAnimator& operator=(const MascotAnimator&) = delete;

    // Called after every drawn frame, theme change and colour-scheme change.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // A new expression starts with a blink; the current one changes nothing.
    void setState(Expression expression);
    void setTheme(const AppTheme& theme);
    void setAnimationAllowed(bool allowed);
    // Shows the mascot as it looks `frame` sixtieths of a second (at most 540) after `expression`
    // started, and stays still from then on.
    void showReviewFrame(Expression expression, const AppTheme& theme, int frame);
    // Drops the pending timer and forgets the previous tick and the frame on show.
    void stopAnimation();
    // The timer's action: advances by the time since the previous tick and re-arms.
    void tick();

    // Gating: the mascot animates only where it can be seen.
    void setHasWindow(bool shown);
    void setSleeping(bool sleeping);
    void setDisplaySleeping(bool sleeping);
    void setSessionInactive(bool inactive);
    void setReduceMotion(bool on);

    // Follows sleep, display sleep and the session on `lifecycle` (posted on any thread; handled on
    // `mainThread`), and reduce motion and the colour scheme on `appearance`, until the animator
    // ends. The centers and the appearance must outlive the animator.
    void observe(std::shared_ptr<Platform::MainThread> mainThread, Platform::NotificationCenter& lifecycle,
                 Platform::Appearance& appearance);

    // Ends every observation that `observe` made.
    void stopObserving();

    const AppTheme& theme() const { return theme_; }
    const TolviFrame& frame() const { return frame_; }
    const TolviMotion& motion() const { return motion_; }
    // Whether a timer is pending.
    bool animating() const { return timerPending_; }
    bool reviewMode() const { return reviewMode_; }

private:
    void updateAnimation();
    void gatingChanged();
    void schedule(double delay);
    void drawStill();
    void show(TolviFrame frame);
    void notify();

    std::unique_ptr<MascotTimerSource> timer_;
    std::shared_ptr<Platform::Clock> clock_;
    std::function<void()> changed_;

    TolviMotion motion_;
    AppTheme theme_;
    TolviFrame frame_;
    FramePacer pacer_;
    bool timerPending_ = false;
    bool running_ = false;
    double previousTime_ = 0;
    bool hasWindow_ = false;
    bool sleeping_ = false;
    bool displaySleeping_ = false;
    bool sessionInactive_ = false;
    bool reduceMotion_ = false;
    bool reviewMode_ = false;
    bool animationAllowed_ = true;

    struct Observation {
        Platform::NotificationCenter* center;
        Platform::NotificationCenter::Token token;
    };
    std::vector<Observation> observations_;
    // Work posted to the main thread runs only while this lives.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace MacHost
