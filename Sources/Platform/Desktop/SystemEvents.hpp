#pragma once

#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Session/NotificationCenter.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The notifications of SystemEvents' center, all posted on the main thread.
namespace SystemEventNotification {
// The local day changed: midnight passed, or the wall clock was set into another day.
inline constexpr std::string_view dayChanged = "NSCalendarDayChangedNotification";
// The host's time zone changed; Calendar::current() already answers the new zone.
inline constexpr std::string_view timeZoneChanged = "NSSystemTimeZoneDidChangeNotification";
// The system runs short of memory (warning), or is stalled by the shortage (critical).
inline constexpr std::string_view memoryWarning = "memoryPressureWarning";
inline constexpr std::string_view memoryCritical = "memoryPressureCritical";
}  // namespace SystemEventNotification

// Day, time-zone and memory-pressure events of the host.
class SystemEvents {
public:
    virtual ~SystemEvents() = default;

    // Where the events are posted; observers run on the main thread.
    virtual NotificationCenter& center() = 0;

    // Whether memory-pressure events can come at all.
    virtual bool memoryPressureAvailable() const = 0;
};

// Events driven by the test: `post` delivers the name on the main thread.
class ScriptedSystemEvents final : public SystemEvents {
public:
    explicit ScriptedSystemEvents(std::shared_ptr<MainThread> mainThread, bool memoryPressure = true);

    NotificationCenter& center() override { return *center_; }
    bool memoryPressureAvailable() const override { return memoryPressure_; }

    void post(std::string_view name);

private:
    std::shared_ptr<MainThread> mainThread_;
    std::shared_ptr<LocalNotificationCenter> center_;
    bool memoryPressure_;
};

// Where local midnights fall, and when the day changed: the timer is armed for the next local
// midnight of Calendar::current(); when it expires the day changed; when the wall clock is set,
// the day changed only if the clock now reads another day. Not thread-safe: one thread drives it.
class DayChangeWatch {
public:
    using Now = std::function<Instant()>;
    using Arm = std::function<void(Instant deadline)>;  // arms the timer for a wall-clock instant
    using Changed = std::function<void()>;

    DayChangeWatch(Now now, Arm arm, Changed changed);

    // Arms the timer for the first time.
    void start();

    // The armed midnight passed: posts once and arms for the following midnight.
    void expired();

    // The wall clock was set: posts when it now reads another day, and arms again either way.
    void clockSet();

    // The zone changed: the current day and the next midnight are those of the new zone. Posts nothing.
    void zoneChanged();

    // The midnight the timer is armed for.
    Instant deadline() const { return deadline_; }

private:
    void settle(Instant reference, bool post);

    Now now_;
    Arm arm_;
    Changed changed_;
    Instant dayStart_{};
    Instant deadline_{};
    bool settled_ = false;  // dayStart_ and deadline_ bound the day of the zone last asked
};

// Resets the process's idea of the local zone (the C library's and ICU's default zone), so that
// what follows a zone change sees the new zone.
void resetProcessTimeZone();

// The host's events on Linux, watched by a thread of the object's own:
// - day changes from a timerfd on CLOCK_REALTIME armed for the next local midnight, cancelled when
//   the clock is set;
// - time-zone changes from inotify on the folders of the zone files, and the time-date service's
//   "Timezone" property on the system bus when that service is there; posted only when the zone
//   identifier of Calendar::current() changed;
// - memory pressure from PSI triggers on the pressure file ("some" stalls for a warning, "full"
//   for critical); without PSI, or when the kernel refuses the trigger, no memory events, logged once.
class LinuxSystemEvents final : public SystemEvents {
public:
    struct Options {
        std::vector<std::string> zoneFiles{"/etc/localtime", "/etc/timezone"};
        std::string pressureFile = "/proc/pressure/memory";
        // The system bus for the time-date service; the system bus when none. Set `timeDateService`
        // false to leave the bus alone.
        std::optional<std::string> systemBusAddress{};
        bool timeDateService = true;
        // The wall clock the day arithmetic reads; the real one when none (for tests).
        DayChangeWatch::Now now{};
    };

    LinuxSystemEvents(std::shared_ptr<MainThread> mainThread, Options options);
    ~LinuxSystemEvents() override;

    NotificationCenter& center() override;
    bool memoryPressureAvailable() const override;

    // Why there are no memory events; empty when there are.
    const std::string& memoryPressureUnavailableReason() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Platform
