#pragma once

#include "MacHost/Composition/Expression.hpp"
#include "MacHost/Composition/TolviShape.hpp"
#include "MacHost/Shell/TolviFrame.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace MacHost {

// The time-stepped model of the mascot's eyes: poses that ease towards the expression's, a gaze that
// follows the expression's path, blinks on a fixed irregular schedule and the `ready` routine.
// Deterministic: time enters only through `advance`.
struct TolviMotion {
    struct Pose {
        double width = 0;
        double height = 0;
        double offset = 0;  // a downward shift in the eye's own frame
        double tilt = 0;    // degrees, clockwise

        friend bool operator==(const Pose&, const Pose&) = default;
    };

    struct Gaze {
        double yaw = 0;
        double pitch = 0;
        double roll = 0;

        friend bool operator==(const Gaze&, const Gaze&) = default;
    };

    // The intervals between scheduled blinks, used in turn.
    static constexpr double blinkIntervals[5] = {3.7, 2.6, 0.3, 4.5, 3.1};

    Expression state = Expression::idle;
    double elapsed = 0;
    double stateTime = 0;
    double blinkAt = 2.1;
    double blinkStart = -5;
    std::int64_t blinkCount = 0;
    Gaze gaze{};
    std::vector<Pose> current = basePoses(Expression::idle);

    // The poses of `expression`, left eye first.
    static std::vector<Pose> basePoses(Expression expression);
    // The gaze of `expression` at expression time `t`.
    static Gaze gazeAt(Expression expression, double t);

    // Moves the model forward by `dt` seconds, limited to 0…0.05 (not a number counts as 0).
    void advance(double dt);

    // The frame for `shape`; without animation the eyes are fully open.
    TolviFrame sample(TolviShape shape, bool animated) const;

    // A change of expression: the new state, its time from 0, and one blink from now.
    void change(Expression expression);
    // The base poses and the gaze of the current expression at time 0; the times are kept.
    void stillReset();
    // Every field anew for `expression`.
    void fullReset(Expression expression);

    friend bool operator==(const TolviMotion&, const TolviMotion&) = default;
};

// Advances a motion by the time between timer ticks, keeps the frame on screen, and says how long
// the caller may sleep before anything visible changes.
struct FramePacer {
    struct Step {
        std::optional<TolviFrame> frame;  // absent when nothing visibly changed
        double delay = 0;                 // seconds until the next visible change is expected
    };

    std::optional<TolviFrame> drawn;

    Step advance(TolviMotion& motion, double dt, TolviShape shape);
};

}  // namespace MacHost
