#pragma once

#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <exception>
#include <optional>
#include <string>

namespace FocusWidgets {

// When the application builds and writes a new widget snapshot: unforced publications at most
// every 300 seconds, a write only when the content changed, and once 900 seconds have passed since
// the last write, a write of the next snapshot even without a change; and the last failure, for
// display. A plain value the application owns and uses from one thread, one publication at a time.
struct WidgetPublication {
    // The least spacing of unforced publications.
    static constexpr double refreshInterval = 300;
    // The greatest age of the written file before an unchanged snapshot is written again.
    static constexpr double heartbeatInterval = 900;

    // The last publication failure, cleared by a write or a publication that needed none.
    std::optional<std::string> failure{};
    // The last snapshot written.
    std::optional<StatisticsSnapshot> previous{};
    // When a publication was last attempted, whatever came of it.
    Platform::Instant attemptedAt = Platform::Instant::distantPast();
    // The `updatedAt` of the last snapshot written.
    Platform::Instant publishedAt = Platform::Instant::distantPast();

    // Whether a publication is due at `at`: forced, or at least 300 seconds after the last attempt.
    // A wall clock set back before the last attempt or write first moves that mark back to `at`, so
    // the spacing counts from there instead of stopping publications for as long as the step.
    bool isDue(Platform::Instant at, bool force);

    // Whether `snapshot`, just built, is to be written. Forced: yes, the attempt at its `updatedAt`.
    // Less than 300 seconds after the last attempt: no, and nothing changes. Otherwise the attempt
    // moves to its `updatedAt`, and the answer is yes when 900 seconds have passed since the last
    // write, when nothing was written yet, or when its content differs from the last written. Marks
    // after `updatedAt` (the wall clock was set back) move back to it first.
    bool shouldPublish(const StatisticsSnapshot& snapshot, bool force);

    // A write of `snapshot` succeeded.
    void didPublish(const StatisticsSnapshot& snapshot);

    // A publication failed at `at`. Domain::AnalysisNotReady (the store changed while the snapshot
    // was built) only moves the attempt; any other failure also becomes `failure`, as its text.
    void didFail(const std::exception_ptr& error, Platform::Instant at);

    // A publication at `at` needed no write.
    void didCheck(Platform::Instant at);

private:
    // Moves `attemptedAt` and `publishedAt` back to `at` where they lie after it.
    void followClock(Platform::Instant at);
};

}  // namespace FocusWidgets
