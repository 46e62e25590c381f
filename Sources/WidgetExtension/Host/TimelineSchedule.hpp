#pragma once

// When a widget window changes what it shows: the entry whose date has come, the next entry's date,
// and the reload instant, checked against the wall clock at most a minute apart, so that a suspended
// machine shows the right entry within a minute of waking.

#include "Platform/Foundation/Instant.hpp"
#include "WidgetExtension/Provider.hpp"

#include <cstddef>

namespace WidgetExtension::Host {

// The longest a window waits before it looks at the wall clock again, in seconds.
inline constexpr double longestWait = 60;

struct ScheduleStep {
    // The entry to show: the last whose date has come, else the first.
    std::size_t shown = 0;
    // The next instant at which something changes: the next entry's date or the reload instant.
    Platform::Instant nextChange{};
    // The reload instant has come, or the clock now shows a time before the timeline's first entry
    // (the instant it was asked for): ask the provider again.
    bool reload = false;
    // Seconds until the window looks again: up to the next change, at most `longestWait`, never
    // below 0.
    double wait = 0;
};

ScheduleStep scheduleAt(const Timeline& timeline, Platform::Instant now);

}  // namespace WidgetExtension::Host
