#include "MacHost/Shell/MascotAnimator.hpp"

#include "Platform/Desktop/DisplaySleep.hpp"
#include "Platform/Session/LoginSession.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace MacHost {

bool ManualTimerSource::fire() {
    if (!pending_) return false;
    pending_.reset();
    if (handler_) handler_();
    return true;
}

MascotAnimator::MascotAnimator(std::unique_ptr<MascotTimerSource> timer, std::shared_ptr<Platform::Clock> clock)
    : timer_(std::move(timer)), clock_(std::move(clock)) {
    timer_->setHandler([this] { tick(); });
    // A new animator shows the still eyes of its expression and theme.
    drawStill();
}

MascotAnimator::~MascotAnimator() {
    stopObserving();
    timer_->disarm();
}

void MascotAnimator::stopObserving() {
    for (const Observation& observation : observations_) observation.center->remove(observation.token);
    observations_.clear();
}

void MascotAnimator::setState(Expression expression) {
    if (motion_.state == expression) return;
    motion_.change(expression);
    updateAnimation();
}

void MascotAnimator::setTheme(const AppTheme& theme) {
    if (theme == theme_) return;
    theme_ = theme;
    // The new outline with a still frame of the eyes for its shape.
    show(motion_.sample(theme_.shape, false));
}

void MascotAnimator::setAnimationAllowed(bool allowed) {
    if (allowed == animationAllowed_) return;
    animationAllowed_ = allowed;
    updateAnimation();
}

void MascotAnimator::showReviewFrame(Expression expression, const AppTheme& theme, int frame) {
    reviewMode_ = true;
    stopAnimation();
    theme_ = theme;
    motion_.fullReset(expression);
    const int steps = std::min(frame, lastReviewFrame);
    for (int i = 0; i < steps; ++i) motion_.advance(frameInterval);
    show(motion_.sample(theme_.shape, true));
}

void MascotAnimator::stopAnimation() {
    timer_->disarm();
    timerPending_ = false;
    running_ = false;
    previousTime_ = 0;
    pacer_.drawn.reset();
}

void MascotAnimator::tick() {
    timerPending_ = false;
    if (!running_) return;
    const double now = clock_->uptime();
    const double dt = previousTime_ == 0 ? frameInterval : std::min(now - previousTime_, 0.25);
    previousTime_ = now;
    FramePacer::Step step = pacer_.advance(motion_, dt, theme_.shape);
    const double delay = step.delay;
    if (step.frame) show(std::move(*step.frame));
    // A listener of the frame may have stopped or restarted the animation meanwhile.
    if (running_ && !timerPending_) schedule(delay);
}

void MascotAnimator::setHasWindow(bool shown) {
    if (shown == hasWindow_) return;
    hasWindow_ = shown;
    gatingChanged();
}

void MascotAnimator::setSleeping(bool sleeping) {
    sleeping_ = sleeping;
    gatingChanged();
}

void MascotAnimator::setDisplaySleeping(bool sleeping) {
    displaySleeping_ = sleeping;
    gatingChanged();
}

void MascotAnimator::setSessionInactive(bool inactive) {
    sessionInactive_ = inactive;
    gatingChanged();
}

void MascotAnimator::setReduceMotion(bool on) {
    reduceMotion_ = on;
    gatingChanged();
}

void MascotAnimator::observe(std::shared_ptr<Platform::MainThread> mainThread, Platform::NotificationCenter& lifecycle,
                             Platform::Appearance& appearance) {
    const std::weak_ptr<char> alive = alive_;
    // The lifecycle center may post on its own thread: the flag is applied on the main thread, while
    // the animator lives.
    auto onMain = [this, alive, mainThread](void (MascotAnimator::*set)(bool), bool value) {
        return [this, alive, mainThread, set, value] {
            mainThread->post([this, alive, set, value] {
                if (alive.lock()) (this->*set)(value);
            });
        };
    };
    const std::pair<std::string_view, std::function<void()>> lifecycleNames[] = {
        {Platform::SessionNotification::willSleep, onMain(&MascotAnimator::setSleeping, true)},
        {Platform::SessionNotification::didWake, onMain(&MascotAnimator::setSleeping, false)},
        {Platform::DisplaySleepNotification::screensDidSleep, onMain(&MascotAnimator::setDisplaySleeping, true)},
        {Platform::DisplaySleepNotification::screensDidWake, onMain(&MascotAnimator::setDisplaySleeping, false)},
        {Platform::SessionNotification::sessionDidResignActive, onMain(&MascotAnimator::setSessionInactive, true)},
        {Platform::SessionNotification::sessionDidBecomeActive, onMain(&MascotAnimator::setSessionInactive, false)},
    };
    for (const auto& [name, handler] : lifecycleNames)
        observations_.push_back({&lifecycle, lifecycle.add(name, handler)});

    // The appearance posts on the main thread, after the new value is in place.
    Platform::NotificationCenter& center = appearance.center();
    observations_.push_back({&center, center.add(Platform::AppearanceNotification::accessibilityDisplayOptionsChanged,
                                                 [this, &appearance] { setReduceMotion(appearance.reduceMotion()); })});
    observations_.push_back(
        {&center, center.add(Platform::AppearanceNotification::colorSchemeChanged, [this] { notify(); })});
    setReduceMotion(appearance.reduceMotion());
}

void MascotAnimator::gatingChanged() {
    // A review frame never animates: whether it can be seen changes nothing, and the frame stays.
    if (reviewMode_) return;
    updateAnimation();
}

void MascotAnimator::updateAnimation() {
    stopAnimation();
    const bool visible = hasWindow_ && !sleeping_ && !displaySleeping_ && !sessionInactive_;
    if (animationAllowed_ && motion_.state != Expression::absorbed && !reviewMode_ && visible && !reduceMotion_) {
        running_ = true;
        previousTime_ = clock_->uptime();
        schedule(frameInterval);
        return;
    }
    drawStill();
}

void MascotAnimator::schedule(double delay) {
    timer_->arm(delay, delay / 10);
    timerPending_ = true;
}

void MascotAnimator::drawStill() {
    motion_.stillReset();
    show(motion_.sample(theme_.shape, false));
}

void MascotAnimator::show(TolviFrame frame) {
    frame_ = std::move(frame);
    notify();
}

void MascotAnimator::notify() {
    if (changed_) changed_();
}

}  // namespace MacHost
