#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvuzavoreduvoz {

// A scheduling priority that the configuration carries; nothing acts on it.
enum class ExtractionThreadPriority { normal, belowNormal, lowest, idle };

// "normal", "below_normal", "lowest", "idle".
std::string_view text(ExtractionThreadPriority priority);
std::optional<ExtractionThreadPriority> extractionThreadPriority(std::string_view form);

// The recorder's settings for its whole life: which events to emit, the privacy switches, the
// excluded applications and the window rules. Fields marked "carried" are kept in the record and
// its JSON form only.
struct UiCaptureConfig {
    // Master switch: when false nothing is captured.
    bool enabled = true;
    // Emit an application-switch event, and mark the activity feed, when the frontmost
    // application changes.
    bool captureAppSwitch = true;
    // Emit a window-focus event when the focused window changes.
    bool captureWindowFocus = true;
    bool captureTree = false;                 // carried
    std::uint64_t treeDebounceMS = 300;       // carried
    std::int64_t treeMaxElements = 10000;     // carried
    std::uint64_t treeCaptureIntervalMS = 0;  // carried
    // Capacity of the recorder's event stream.
    std::int64_t maxBufferSize = 10000;
    // Leave out secure text fields and protected content, and do not descend into them.
    bool skipPasswordFields = true;
    // Pass every captured text through secret redaction.
    bool applyPIIRemoval = true;
    // Refuse to walk while secure text entry is active.
    bool skipSecureInput = true;
    // Application display names whose windows are never captured.
    std::vector<std::string> excludedApps = defaultExcludedApps();
    // Regular expressions searched in window titles; a match excludes the window.
    std::vector<std::string> excludedWindowPatternStrings;
    // Window patterns; a window that one of them matches is excluded.
    std::vector<std::string> ignoredWindows;
    // Window patterns that, where they apply, limit capture to the windows they match.
    std::vector<std::string> includedWindows;
    std::uint32_t retentionDays = 30;  // carried
    bool enableTreeWalker = true;      // carried
    double treeWalkInterval = 3.0;     // carried, seconds
    ExtractionThreadPriority extractionThreadPriority = ExtractionThreadPriority::belowNormal;  // carried

    // Password managers and the system's password applications, in English, Chinese and Japanese.
    static std::vector<std::string> defaultExcludedApps();

    // Whether a window of the application named `app` with the title `window` (empty when it has
    // none) may be captured. In order: the master switch; the excluded applications (locale-aware,
    // case-insensitive containment); the ignored window patterns; the included window patterns;
    // the title expressions; and, when `ignoreIncognito` is true, the private-window test.
    //
    // Title expressions are compiled once per text. An expression that is not valid excludes
    // nothing and is reported once in the log; one whose search runs past its time limit counts as
    // a match, so the window is not captured.
    bool shouldCapture(std::string_view app, std::string_view window, bool ignoreIncognito) const;

    // Whether the application named `app` may be captured at all: the master switch and the
    // excluded applications.
    bool shouldCaptureApplication(std::string_view app) const;

    bool operator==(const UiCaptureConfig&) const = default;

    // One object whose keys are the field names; every key is required on reading.
    nlohmann::json toJson() const;
    static UiCaptureConfig fromJson(const nlohmann::json& json);
};

}  // namespace ruvuzavoreduvoz

template <>
struct Platform::Json::EnumText<ruvuzavoreduvoz::ExtractionThreadPriority> {
    using Priority = ruvuzavoreduvoz::ExtractionThreadPriority;
    static constexpr std::array<std::pair<Priority, std::string_view>, 4> cases{{
        {Priority::normal, "normal"},
        {Priority::belowNormal, "below_normal"},
        {Priority::lowest, "lowest"},
        {Priority::idle, "idle"},
    }};
};
