#include "MacHost/Shell/TolviMotion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace MacHost {

namespace {

constexpr double frameStep = 1.0 / 60;
constexpr double maxStep = 0.05;
constexpr double blinkLength = 0.19;
constexpr double visibleChange = 0.1;

// A negative value and one that is not a number give 0.
double clamp01(double x) {
    if (!(x > 0)) return 0;
    return x > 1 ? 1 : x;
}

double smooth(double x) { return x * x * (3 - 2 * x); }

double ramp(double u, double start, double length) { return smooth(clamp01((u - start) / length)); }

struct Readiness {
    double lift;
    double accent;
    double blink;
    TolviMotion::Gaze gaze;
};

// The `ready` routine at routine time `t`; it repeats every 7.2 seconds.
Readiness readiness(double t) {
    const double u = std::fmod(t, 7.2);
    const double lift = ramp(u, 1.2, 0.22) * (1 - ramp(u, 3.25, 0.85));
    const double accent = ramp(u, 2.35, 0.13) * (1 - ramp(u, 2.58, 0.25));
    const double blink = ramp(u, 4.8, 0.07) * (1 - ramp(u, 4.89, 0.13));
    const double nod = ramp(u, 0.3, 0.35) * (1 - ramp(u, 1.15, 0.4));
    return {lift, accent, blink, {.yaw = 0.055 * lift - 0.22 * nod, .pitch = 0.035 * lift, .roll = -0.055 * lift}};
}

struct Placement {
    double scale;
    double dx;
    double dy;
};

Placement placement(TolviShape shape) {
    switch (shape) {
        case TolviShape::triangle: return {0.75, 2.25, 4};
        case TolviShape::cloud: return {0.85, 1.35, 1.35};
        case TolviShape::drop: return {0.75, 2.25, 4};
        case TolviShape::hexagon:
        case TolviShape::round:
        case TolviShape::pebble:
        case TolviShape::frame:
        case TolviShape::wide: return {1, 0, 0};
    }
    return {1, 0, 0};
}

}  // namespace

std::vector<TolviMotion::Pose> TolviMotion::basePoses(Expression expression) {
    switch (expression) {
        case Expression::ready: return {{3, 3, 0.8, 10}, {3, 4.6, -0.6, 0}};
        case Expression::idle: return {{2.5, 2.5, 0, 0}, {2.5, 2.5, 0, 0}};
        case Expression::identifying: return {{3, 5, 0, 0}, {3, 2, 0, 0}};
        case Expression::engaged: return {{3, 5, 0, 0}, {3, 5, 0, 0}};
        case Expression::noticing: return {{3, 5, 0, 0}, {3, 1, 0, 0}};
        case Expression::failed: return {{3, 4, 0, 0}, {3, 4, 0, 0}};
        case Expression::daydreaming: return {{2.6, 2.9, 0, -4}, {2.6, 2.5, 0.2, -4}};
        case Expression::absorbed: return {{2.3, 4.4, 0, 0}, {2.3, 4.4, 0, 0}};
    }
    return {};
}

TolviMotion::Gaze TolviMotion::gazeAt(Expression expression, double t) {
    switch (expression) {
        case Expression::ready: return readiness(t).gaze;
        case Expression::idle: return {0.14 * std::sin(0.95 * t), 0.075 * std::sin(0.7 * t), 0.025 * std::sin(t)};
        case Expression::identifying:
            return {0.25 * std::sin(1.45 * t), 0.12 * std::cos(1.1 * t), 0.035 * std::sin(1.45 * t) - 0.04};
        case Expression::engaged: return {0.065 * std::sin(0.8 * t), 0.04 * std::sin(1.1 * t), 0};
        case Expression::noticing: return {0.12 * std::sin(1.2 * t) + 0.16, 0.08 * std::sin(0.85 * t), -0.035};
        case Expression::failed:
            return {0.15 * std::sin(9 * t) * std::exp(-2 * std::fmod(t, 3.8)), 0.045 * std::sin(1.4 * t),
                    0.04 * std::sin(2 * t)};
        case Expression::daydreaming: {
            const double u = std::fmod(t, 9);
            const double b = ramp(u, 0, 2.4) * (1 - ramp(u, 5.8, 2.6));
            return {0.23 * b + 0.1, 0.18 * b + 0.1, -0.035 * b - 0.025};
        }
        case Expression::absorbed: return {0, 0, 0};
    }
    return {};
}

void TolviMotion::advance(double dt) {
    dt = dt > 0 ? std::min(dt, maxStep) : 0;  // not a number gives 0
    elapsed += dt;
    stateTime += dt;

    std::vector<Pose> target = basePoses(state);
    if (state == Expression::ready) {
        const Readiness r = readiness(stateTime);
        target[0].height = 3.5 - 1.45 * r.lift - 0.25 * r.accent;
        target[0].offset = 0.35 + 0.65 * r.lift;
        target[0].tilt = 4 + 12 * r.lift;
        target[1].height = 4.1 + 0.9 * r.lift + 0.25 * r.accent;
        target[1].offset = -0.2 - 0.65 * r.lift - 0.2 * r.accent;
        target[1].tilt = -3 * r.lift;
    } else if (state == Expression::identifying) {
        const double u = std::fmod(stateTime, 3.2);
        const double k = 3 * ramp(u, 0.8, 0.3) * (1 - ramp(u, 2.1, 0.4));
        target[0].height = 5 - k;
        target[1].height = 2 + k;
    }

    if (blinkAt <= elapsed) {
        blinkStart = elapsed;
        blinkAt = elapsed + blinkIntervals[blinkCount % 5];
        blinkCount += 1;
    }

    const double k = 1 - std::exp(-12 * dt);
    const std::size_t eyes = std::min(current.size(), target.size());
    for (std::size_t i = 0; i < eyes; ++i) {
        current[i].width += (target[i].width - current[i].width) * k;
        current[i].height += (target[i].height - current[i].height) * k;
        current[i].offset += (target[i].offset - current[i].offset) * k;
        current[i].tilt += (target[i].tilt - current[i].tilt) * k;
    }
    const Gaze aim = gazeAt(state, stateTime);
    gaze.yaw += (aim.yaw - gaze.yaw) * k;
    gaze.pitch += (aim.pitch - gaze.pitch) * k;
    gaze.roll += (aim.roll - gaze.roll) * k;
}

TolviFrame TolviMotion::sample(TolviShape shape, bool animated) const {
    double openness = 1;
    if (animated) {
        if (state == Expression::ready) {
            openness = 1 - readiness(stateTime).blink;
        } else if (state != Expression::failed) {
            const double d = elapsed - blinkStart;
            if (d >= 0 && d < blinkLength) openness = d < 0.07 ? 1 - d / 0.07 : (d - 0.07) / 0.12;
        }
    }
    const Placement place = placement(shape);
    const double s = place.scale;

    TolviFrame frame;
    frame.eyes.reserve(current.size());
    for (std::size_t i = 0; i < current.size(); ++i) {
        const Pose& pose = current[i];
        if (state == Expression::absorbed) {
            frame.eyes.push_back(TolviEyeSample{
                .transform = {s, 0, 0, s, place.dx + s * (i == 0 ? 6.25 : 11.75), 18 - place.dy - 9 * s},
                .width = 2.3,
                .height = 4.4,
                .cross = false,
                .inward = true,
                .right = i == 1});
            continue;
        }
        const double y = i == 0 ? gaze.yaw - 0.48 : gaze.yaw + 0.48;
        const double sy = std::sin(y), cy = std::cos(y);
        const double sp = std::sin(gaze.pitch), cp = std::cos(gaze.pitch);
        const double sr = std::sin(gaze.roll), cr = std::cos(gaze.roll);
        const double X = sy * cr + sr * sp * cy;
        const double Y = sy * sr - cr * sp * cy;
        const Affine placed{.a = s * (cy * cr - sr * sp * sy),
                            .b = -s * (cy * sr + cr * sp * sy),
                            .c = s * cp * sr,
                            .d = s * cp * cr,
                            .tx = place.dx + s * (5.4 * X + 9),
                            .ty = 18 - (place.dy + s * (5.4 * Y + 9))};
        frame.eyes.push_back(TolviEyeSample{
            .transform = placed.translated(0, -pose.offset).rotated(-pose.tilt * std::numbers::pi / 180),
            .width = pose.width,
            .height = std::max(openness * pose.height, 0.45),
            .cross = state == Expression::failed,
            .inward = false,
            .right = false});
    }
    return frame;
}

void TolviMotion::change(Expression expression) {
    state = expression;
    stateTime = 0;
    blinkStart = elapsed;
}

void TolviMotion::stillReset() {
    current = basePoses(state);
    gaze = gazeAt(state, 0);
}

void TolviMotion::fullReset(Expression expression) {
    *this = TolviMotion{};
    state = expression;
    gaze = gazeAt(expression, 0);
    current = basePoses(expression);
}

FramePacer::Step FramePacer::advance(TolviMotion& motion, double dt, TolviShape shape) {
    // Whole steps of 0.05; a remainder within rounding of a whole step is the last step itself, so
    // that 0.5 takes ten steps and no eleventh of a few attoseconds.
    double remaining = dt;
    while (remaining > 0) {
        if (remaining <= maxStep * (1 + 1e-9)) {
            motion.advance(remaining);
            break;
        }
        motion.advance(maxStep);
        remaining -= maxStep;
    }

    Step step;
    TolviFrame frame = motion.sample(shape, true);
    if (!drawn || drawn->distance(frame) >= visibleChange) {
        drawn = frame;
        step.frame = std::move(frame);
    }

    double toBlink = std::numeric_limits<double>::infinity();
    if (motion.state != Expression::absorbed) {
        if (motion.elapsed - motion.blinkStart < blinkLength) {
            step.delay = frameStep;
            return step;
        }
        toBlink = motion.blinkAt - motion.elapsed + 0.001;
    }

    TolviMotion ahead = motion;
    ahead.advance(frameStep);
    double t = frameStep;
    for (;;) {
        if (drawn->distance(ahead.sample(shape, true)) >= visibleChange) break;
        ahead.advance(frameStep);
        t += frameStep;
        if (!(t < 0.2)) break;
    }
    step.delay = std::min(std::max(toBlink, 0.001), t);
    return step;
}

}  // namespace MacHost
