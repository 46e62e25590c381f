#include "ruvuzavoreduvoz/Recorder/AppWalkBudget.hpp"

#include <algorithm>
#include <cmath>

namespace ruvuzavoreduvoz {

namespace {

constexpr std::size_t keptDurations = 8;
constexpr double decayAfter = 30;
constexpr double firstLastWalk = 600;
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t unknownDuration = 250'000'000;
constexpr double longestDuration = 86'400;

void updateTier(AppWalkBudget::Cost& cost) {
    if (cost.durations.empty() || cost.truncations >= 3) {
        cost.tier = cost.truncations >= 3 ? WalkTier::critical : WalkTier::light;
        return;
    }
    std::int64_t sum = 0;
    for (std::int64_t duration : cost.durations) sum += duration;
    const std::int64_t average = sum / static_cast<std::int64_t>(cost.durations.size());
    if (average >= 250'000'000) {
        cost.tier = WalkTier::critical;
    } else if (average >= 150'000'000) {
        cost.tier = WalkTier::heavy;
    } else if (average >= 50'000'000) {
        cost.tier = WalkTier::moderate;
    } else {
        cost.tier = WalkTier::light;
    }
}

void decay(AppWalkBudget::Cost& cost, double time) {
    if (!(time - cost.lastWalk > decayAfter) || cost.tier == WalkTier::light || cost.durations.size() <= 2) return;
    cost.durations.erase(cost.durations.begin(),
                         cost.durations.begin() + static_cast<std::ptrdiff_t>(cost.durations.size() / 2));
    cost.truncations = std::max<std::int64_t>(cost.truncations - 2, 0);
    updateTier(cost);
}

std::int64_t nanoseconds(double duration) {
    if (!std::isfinite(duration)) return unknownDuration;
    if (duration < longestDuration) return std::llround(std::max(duration, 0.0) * 1e9);
    return static_cast<std::int64_t>(longestDuration) * nanosecondsPerSecond;
}

}  // namespace

double AppWalkBudget::timeout(WalkTier tier) {
    switch (tier) {
    case WalkTier::light: return 0.25;
    case WalkTier::moderate: return 0.2;
    case WalkTier::heavy: return 0.15;
    case WalkTier::critical: return 0.1;
    }
    return 0.1;
}

std::int64_t AppWalkBudget::maxNodes(WalkTier tier) {
    switch (tier) {
    case WalkTier::light: return 5000;
    case WalkTier::moderate: return 2000;
    case WalkTier::heavy: return 1000;
    case WalkTier::critical: return 500;
    }
    return 500;
}

double AppWalkBudget::minInterval(WalkTier tier) {
    switch (tier) {
    case WalkTier::light: return 0.2;
    case WalkTier::moderate: return 2.0;
    case WalkTier::heavy: return 5.0;
    case WalkTier::critical: return 60.0;
    }
    return 60.0;
}

WalkDecision AppWalkBudget::shouldWalk(const std::string& app, double time) {
    auto found = applications_.find(app);
    if (found == applications_.end())
        found = applications_.emplace(app, Cost{.lastWalk = time - firstLastWalk}).first;
    Cost& cost = found->second;
    decay(cost, time);
    const double interval = minInterval(cost.tier);
    const double next = cost.lastWalk + interval;
    return WalkDecision{
        .walk = time >= next,
        .maxNodes = maxNodes(cost.tier),
        .timeout = timeout(cost.tier),
        .tier = cost.tier,
        .minInterval = interval,
        .nextAllowedAt = next,
    };
}

void AppWalkBudget::recordWalk(const std::string& app, double duration, bool truncated, double time) {
    Cost& cost = applications_[app];
    if (cost.durations.size() >= keptDurations) {
        cost.durations.pop_front();
        cost.truncations = std::max<std::int64_t>(cost.truncations - 1, 0);
    }
    cost.durations.push_back(nanoseconds(duration));
    if (truncated) ++cost.truncations;
    cost.lastWalk = time;
    updateTier(cost);
}

void AppWalkBudget::recordWorkerTimeout(const std::string& app, double time) { recordWalk(app, 0.15, true, time); }

std::optional<AppWalkBudget::Cost> AppWalkBudget::cost(const std::string& app) const {
    auto found = applications_.find(app);
    if (found == applications_.end()) return std::nullopt;
    return found->second;
}

}  // namespace ruvuzavoreduvoz
