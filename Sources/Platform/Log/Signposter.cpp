#include "Platform/Log/Signposter.hpp"

#include <algorithm>
#include <utility>

namespace Platform::Log {

namespace {

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Signposter::Signposter(const std::optional<std::string>& identifier, Seconds seconds)
    : enabled_(identifier && *identifier == signpostIdentifier),
      seconds_(seconds ? std::move(seconds) : Seconds(monotonicSeconds)) {}

SignpostInterval Signposter::begin(std::string_view) {
    if (!enabled_) return {};
    const double start = seconds_();
    std::lock_guard lock(mutex_);
    return SignpostInterval{.id = nextID_++, .start = start};
}

void Signposter::end(std::string_view name, SignpostInterval state) {
    if (!enabled_ || state.id == 0) return;
    const double duration = std::max(seconds_() - state.start, 0.0);
    std::lock_guard lock(mutex_);
    auto found = summaries_.find(name);
    if (found == summaries_.end()) found = summaries_.emplace(std::string(name), Summary{}).first;
    Summary& summary = found->second;
    ++summary.intervals;
    summary.total += duration;
    summary.longest = std::max(summary.longest, duration);
    summary.last = duration;
}

void Signposter::event(std::string_view name) {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    auto found = summaries_.find(name);
    if (found == summaries_.end()) found = summaries_.emplace(std::string(name), Summary{}).first;
    ++found->second.events;
}

Signposter::Summary Signposter::summary(std::string_view name) const {
    if (!enabled_) return {};
    std::lock_guard lock(mutex_);
    auto found = summaries_.find(name);
    return found == summaries_.end() ? Summary{} : found->second;
}

}  // namespace Platform::Log
