#include "ruvuzavoreduvoz/Recorder/AccessibilityReader.hpp"

#include "ruvuzavoreduvoz/Privacy/PasswordManagers.hpp"

namespace ruvuzavoreduvoz {

AccessibilityReader::AccessibilityReader(Parameters parameters)
    : config_(std::move(parameters.config)),
      processID_(parameters.processID),
      worker_(TreeWorker::Parameters{.clock = std::move(parameters.clock)}) {}

bool AccessibilityReader::permits(std::int32_t pid, std::string_view app) const {
    if (pid == processID_) return false;
    {
        std::lock_guard lock(verdictsMutex_);
        if (auto kept = verdicts_.find(app); kept != verdicts_.end()) return kept->second;
    }
    // The master switch and the excluded applications, as the capture rules apply them.
    const bool verdict = config_.shouldCaptureApplication(app) && !Privacy::PasswordManagers::excludes({}, app);
    std::lock_guard lock(verdictsMutex_);
    if (verdicts_.size() >= keptVerdicts) verdicts_.clear();
    verdicts_.emplace(std::string(app), verdict);
    return verdict;
}

}  // namespace ruvuzavoreduvoz
