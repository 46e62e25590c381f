#include "WidgetExtension/Host/TimelineSchedule.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace WidgetExtension::Host {
namespace {

using Platform::Instant;

TEST(TimelineScheduleTests, EntryShownAndNextLook) {
    // Entries at 0, 300, 1800 and 3600 s; the host asks again after 900 s.
    Timeline timeline;
    for (double at : {0.0, 300.0, 1800.0, 3600.0}) timeline.entries.push_back(Entry{.date = Instant(at)});
    timeline.reloadAfter = Instant(900);
    struct Case {
        double now;
        std::size_t shown;
        double nextChange;
        bool reload;
        double wait;
    };
    const std::vector<Case> cases{
        {0, 0, 300, false, 60},       // a change five minutes ahead: look again in a minute
        {250, 0, 300, false, 50},     // the next entry within the minute
        {299.5, 0, 300, false, 0.5},
        {300, 1, 900, false, 60},     // an entry's date has come; the reload is next, not the 1800 s entry
        {880, 1, 900, false, 20},
        {900, 1, 900, true, 0},       // the reload instant
        {1700, 1, 900, true, 0},      // after a suspend: still the entry whose date has come, and reload
        {1800, 2, 900, true, 0},
        {5000, 3, 900, true, 0},
        {-100, 0, 0, true, 60},       // a clock set back before the request: the first entry, and reload
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        const ScheduleStep step = scheduleAt(timeline, Instant(c.now));
        EXPECT_EQ(step.shown, c.shown);
        EXPECT_EQ(step.nextChange, Instant(c.nextChange));
        EXPECT_EQ(step.reload, c.reload);
        EXPECT_DOUBLE_EQ(step.wait, c.wait);
    }
}

}  // namespace
}  // namespace WidgetExtension::Host
