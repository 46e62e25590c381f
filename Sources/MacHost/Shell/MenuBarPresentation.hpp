#pragma once

// The words of the status item: its tooltip (also its accessible label) says whether the permission
// is missing, what the user is on and how long the running deep-work session has lasted.

#include "Runtime/RuntimeSnapshot.hpp"

#include <optional>
#include <string>

namespace MacHost {

struct MenuBarPresentation {
    MenuBarPresentation() = delete;

    // The duration of a deep-work session as "h:mm" (3725 s -> "1:02", 60 s -> "0:01"); none below
    // one minute, for a value that is not finite, and from 2^63 seconds on.
    static std::optional<std::string> time(double seconds);

    // The status item's tooltip for the permission and the runtime's snapshot, in the current
    // interface language.
    static std::string tooltip(bool accessibilityGranted, const Runtime::RuntimeSnapshot& snapshot);
};

// The short label of what the user is doing now.
struct CurrentCard {
    // "Deep Work" while deep work runs, "recent activity" otherwise; empty without a task.
    std::string title;

    // The task is the snapshot's current task, else the task of its last span (none when that task
    // is not among its tasks).
    static CurrentCard make(const Runtime::RuntimeSnapshot& snapshot);

    bool operator==(const CurrentCard&) const = default;
};

}  // namespace MacHost
