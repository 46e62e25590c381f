#pragma once

// The process entry of Tolvi: before any window, store, log or setting exists it chooses what the
// process becomes, from the program's identifier and its command line, then runs that under Qt's
// event loop for the rest of the process's life.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost::TolviApp {

enum class Entry {
    // The ordinary application: the tray icon, the popover, the settings and the recording.
    application,
    // The developer mode that captures against an output folder (CaptureBaselineDelegate).
    captureBaseline,
    // The developer tool that shows the mascot frame by frame (IconReviewDelegate).
    iconReview,
    // Any other developer-style command line: nothing is opened.
    refused,
};

// The identifier of the icon-review tool's program.
inline constexpr std::string_view iconReviewIdentifier = "app.tolvi.icon-review";
inline constexpr std::string_view captureBaselineArgument = "--capture-baseline";
// The line written to standard output for a refused command line, and the exit status then.
inline constexpr std::string_view refusalText = "Unsupported developer entry point; production history was not opened.";
inline constexpr int refusalStatus = 2;

// The choice for a program with `identifier` started with `arguments` (the first is the program's
// path): the icon-review tool when the identifier is exactly iconReviewIdentifier, whatever the
// arguments; else the capture-baseline mode when any argument, the first included, is exactly
// "--capture-baseline"; else refused when an argument after the first begins with "--"; else the
// application.
Entry chooseEntry(const std::optional<std::string>& identifier, const std::vector<std::string>& arguments);

// Runs the process; answers its exit status.
int main(int argc, char** argv);

}  // namespace MacHost::TolviApp
