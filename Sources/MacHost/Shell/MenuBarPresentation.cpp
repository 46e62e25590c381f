#include "MacHost/Shell/MenuBarPresentation.hpp"

#include "Localization/Localized.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace MacHost {

std::optional<std::string> MenuBarPresentation::time(double seconds) {
    // 2^63: the first value a signed 64-bit count of seconds cannot hold.
    constexpr double limit = 9'223'372'036'854'775'808.0;
    if (!std::isfinite(seconds) || seconds < 60 || seconds >= limit) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(seconds);
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = whole / 60 - hours * 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(hours), static_cast<long long>(minutes));
    return std::string(buffer);
}

std::string MenuBarPresentation::tooltip(bool accessibilityGranted, const Runtime::RuntimeSnapshot& snapshot) {
    const auto duration = snapshot.focus.running() ? time(snapshot.deepWorkDuration) : std::nullopt;
    const std::string status =
        accessibilityGranted ? CurrentCard::make(snapshot).title : Localization::localized("需要授权辅助功能。");
    if (duration) return Localization::localized("Tolvi，%1$@，本次 Deep Work %2$@（小时:分钟）", status, *duration);
    return Localization::localized("Tolvi，%@", status);
}

CurrentCard CurrentCard::make(const Runtime::RuntimeSnapshot& snapshot) {
    bool haveTask = snapshot.currentTask.has_value();
    if (!haveTask && !snapshot.spans->empty()) {
        const auto& taskID = snapshot.spans->back().taskID;
        haveTask = std::any_of(snapshot.tasks->begin(), snapshot.tasks->end(),
                               [&](const Domain::Activity::Task& task) { return task.id == taskID; });
    }
    if (!haveTask) return CurrentCard{};
    return CurrentCard{Localization::localized(snapshot.focus.running() ? "Deep Work" : "最近活动")};
}

}  // namespace MacHost
