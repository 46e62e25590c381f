#include "ruvuzavoreduvoz/Recorder/AccessibilityReader.hpp"

#include "ruvuzavoreduvoz/Privacy/PasswordManagers.hpp"

namespace ruvuzavoreduvoz {

AccessibilityReader::AccessibilityReader(Parameters parameters)
    : config_(std::move(parameters.config)),
      processID_(parameters.processID),
      worker_(TreeWorker::Parameters{.clock = std::move(parameters.clock)}) {}

bool AccessibilityReader::permits(std::int32_t pid, std::string_view app) const {
    if (pid == processID_) return false;
    // The master switch and the excluded applications, as the capture rules apply them.
    return config_.shouldCaptureApplication(app) && !Privacy::PasswordManagers::excludes({}, app);
}

}  // namespace ruvuzavoreduvoz
