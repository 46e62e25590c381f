#pragma once

#include "ruvuzavoreduvoz/Capture/UiCaptureConfig.hpp"
#include "ruvuzavoreduvoz/Recorder/TreeWorker.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ruvuzavoreduvoz {

// The recorder's gate for reading another process: its capture settings, its own process
// identifier and the worker on which every accessibility read runs.
class AccessibilityReader {
public:
    struct Parameters {
        UiCaptureConfig config;
        std::int32_t processID = static_cast<std::int32_t>(::getpid());  // the recorder's own process
        std::shared_ptr<Platform::Clock> clock = nullptr;  // for the worker; the machine's clocks when empty
    };

    explicit AccessibilityReader(Parameters parameters);

    // Whether the process `pid`, an application named `app`, may be read: never this process
    // itself, nothing while capture is off, and no application whose name contains an entry of
    // `excludedApps` (case-insensitive, with the rules of the user's locale) and no password
    // manager (`Privacy::PasswordManagers`). The verdict for a name is kept (the settings are fixed),
    // for a bounded number of names; any thread.
    bool permits(std::int32_t pid, std::string_view app) const;

    const UiCaptureConfig& config() const { return config_; }
    std::int32_t processID() const { return processID_; }
    TreeWorker& worker() { return worker_; }

private:
    static constexpr std::size_t keptVerdicts = 64;

    UiCaptureConfig config_;
    std::int32_t processID_;
    TreeWorker worker_;
    mutable std::mutex verdictsMutex_;
    mutable std::map<std::string, bool, std::less<>> verdicts_;  // by application name
};

}  // namespace ruvuzavoreduvoz
