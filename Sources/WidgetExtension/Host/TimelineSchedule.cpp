#include "WidgetExtension/Host/TimelineSchedule.hpp"

#include <algorithm>

namespace WidgetExtension::Host {

ScheduleStep scheduleAt(const Timeline& timeline, Platform::Instant now) {
    ScheduleStep step;
    step.nextChange = timeline.reloadAfter;
    for (std::size_t index = 0; index < timeline.entries.size(); ++index) {
        const Platform::Instant date = timeline.entries[index].date;
        if (date <= now) {
            step.shown = index;
        } else {
            step.nextChange = std::min(step.nextChange, date);
            break;
        }
    }
    // A clock set back before the request would otherwise hold on to the timeline for as long as it
    // went back.
    step.reload = now >= timeline.reloadAfter || (!timeline.entries.empty() && now < timeline.entries.front().date);
    step.wait = std::clamp(step.nextChange - now, 0.0, longestWait);
    return step;
}

}  // namespace WidgetExtension::Host
