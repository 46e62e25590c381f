#include "Platform/Desktop/SystemEvents.hpp"

#include "Platform/Log/Log.hpp"
#include "Platform/Session/BusLoop.hpp"

#include <systemd/sd-bus.h>
#include <unicode/timezone.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <atomic>
#include <thread>

namespace Platform {

ScriptedSystemEvents::ScriptedSystemEvents(std::shared_ptr<MainThread> mainThread, bool memoryPressure)
    : mainThread_(std::move(mainThread)), center_(std::make_shared<LocalNotificationCenter>()),
      memoryPressure_(memoryPressure) {}

void ScriptedSystemEvents::post(std::string_view name)
{
    mainThread_->post([center = center_, name = std::string(name)] { center->post(name); });
}

DayChangeWatch::DayChangeWatch(Now now, Arm arm, Changed changed)
    : now_(std::move(now)), arm_(std::move(arm)), changed_(std::move(changed)) {}

void DayChangeWatch::start() { settle(now_(), false); }

void DayChangeWatch::expired()
{
    // The timer may fire a little early against our own reading of the clock: the midnight it was
    // armed for has passed all the same.
    const Instant now = now_();
    settle(now - deadline_ > 0 ? now : deadline_, true);
}

void DayChangeWatch::clockSet()
{
    // A set that stays within the day known changes neither the day nor its midnight: the timer is
    // armed again for the same instant, without asking the zone. Some machines (virtual ones kept in
    // step with their host) set their clock many times a second.
    const Instant now = now_();
    if (settled_ && now - dayStart_ >= 0 && deadline_ - now > 0) {
        arm_(deadline_);
        return;
    }
    settle(now, true);
}

void DayChangeWatch::zoneChanged() { settle(now_(), false); }

void DayChangeWatch::settle(Instant reference, bool post)
{
    const Calendar calendar = Calendar::current();
    const Instant dayStart = calendar.startOfDay(reference);
    const bool changed = dayStart != dayStart_;
    dayStart_ = dayStart;
    deadline_ = calendar.startOfNextDay(dayStart);
    // A zone whose next day starts no later than this one (never for real zones) must not spin.
    settled_ = deadline_ - reference > 0;
    if (!settled_) deadline_ = reference + 86400;
    arm_(deadline_);
    if (post && changed) changed_();
}

void resetProcessTimeZone()
{
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}

namespace {

const Log::Logger systemEventsLogger("SystemEvents");

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { if (fd_ >= 0) close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) { if (fd_ >= 0) close(fd_); fd_ = fd; }

private:
    int fd_;
};

void signalEvent(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
}

void drainEvent(int fd)
{
    std::uint64_t value = 0;
    [[maybe_unused]] const auto got = read(fd, &value, sizeof value);
}

}  // namespace

struct LinuxSystemEvents::Impl {
    std::shared_ptr<MainThread> mainThread;
    std::shared_ptr<LocalNotificationCenter> center = std::make_shared<LocalNotificationCenter>();
    Options options;

    Descriptor stop{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    Descriptor zonePoke{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    Descriptor timer{timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK)};
    Descriptor inotify{inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
    Descriptor pressureSome;
    Descriptor pressureFull;
    std::string pressureUnavailable;
    std::atomic<bool> pressureAvailable{false};

    std::map<int, std::string> watchedFolders;  // watch descriptor -> folder
    std::string zone;
    std::unique_ptr<DayChangeWatch> day;
    std::unique_ptr<BusLoop> bus;
    std::thread thread;

    void post(std::string_view name)
    {
        mainThread->post([center = center, name = std::string(name)] { center->post(name); });
    }

    void armTimer(Instant deadline)
    {
        const double seconds = deadline.unixSeconds();
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(std::floor(seconds));
        spec.it_value.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
        if (spec.it_value.tv_sec <= 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
        if (timerfd_settime(timer.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
            systemEventsLogger.error(std::string("Cannot arm the day timer: ") + std::strerror(errno));
        }
    }

    static std::string currentZone()
    {
        try {
            return Calendar::current().timeZoneIdentifier();
        } catch (const std::exception&) {
            return {};
        }
    }

    void zoneMayHaveChanged()
    {
        resetProcessTimeZone();
        std::string now = currentZone();
        if (now == zone) return;
        zone = std::move(now);
        day->zoneChanged();
        post(SystemEventNotification::timeZoneChanged);
    }

    void watchZoneFiles()
    {
        for (const auto& file : options.zoneFiles) {
            const std::string folder = std::filesystem::path(file).parent_path().string();
            bool known = false;
            for (const auto& [wd, watched] : watchedFolders) known = known || watched == folder;
            if (known || folder.empty()) continue;
            const int wd = inotify_add_watch(inotify.get(), folder.c_str(),
                                             IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_CLOSE_WRITE
                                                 | IN_ATTRIB | IN_ONLYDIR);
            if (wd >= 0) {
                watchedFolders.emplace(wd, folder);
            } else {
                systemEventsLogger.notice("Cannot watch " + folder + " for zone changes: " + std::strerror(errno));
            }
        }
    }

    bool zoneEventsPending()
    {
        alignas(inotify_event) char buffer[4096];
        bool relevant = false;
        for (;;) {
            const auto got = read(inotify.get(), buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t offset = 0; offset < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event) + event->len);
                const auto folder = watchedFolders.find(event->wd);
                if (folder == watchedFolders.end() || event->len == 0) continue;
                const std::string path = (std::filesystem::path(folder->second) / event->name).string();
                for (const auto& file : options.zoneFiles) relevant = relevant || file == path;
            }
        }
        return relevant;
    }

    bool openTrigger(Descriptor& descriptor, const char* trigger)
    {
        descriptor.reset(open(options.pressureFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (descriptor.get() < 0) {
            pressureUnavailable = options.pressureFile + ": " + std::strerror(errno);
            return false;
        }
        if (write(descriptor.get(), trigger, std::strlen(trigger) + 1) < 0) {
            pressureUnavailable = options.pressureFile + " refuses the trigger \"" + trigger + "\": "
                                  + std::strerror(errno);
            descriptor.reset(-1);
            return false;
        }
        return true;
    }

    void openPressure()
    {
        // Unprivileged triggers need a window of a multiple of two seconds.
        if (!openTrigger(pressureSome, "some 150000 2000000") || !openTrigger(pressureFull, "full 100000 2000000")) {
            pressureSome.reset(-1);
            pressureFull.reset(-1);
            systemEventsLogger.notice("No memory-pressure events: " + pressureUnavailable);
        }
        pressureAvailable = pressureSome.get() >= 0;
    }

    static int timeDateChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<Impl*>(userdata);
        const char* interface = nullptr;
        if (sd_bus_message_read(message, "s", &interface) < 0) return 0;
        bool zoneNamed = false;
        if (sd_bus_message_enter_container(message, 'a', "{sv}") > 0) {
            while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
                const char* name = nullptr;
                if (sd_bus_message_read(message, "s", &name) < 0) return 0;
                zoneNamed = zoneNamed || std::strcmp(name, "Timezone") == 0;
                if (sd_bus_message_skip(message, "v") < 0) return 0;
                sd_bus_message_exit_container(message);
            }
            sd_bus_message_exit_container(message);
        }
        char** invalidated = nullptr;
        if (sd_bus_message_read_strv(message, &invalidated) >= 0 && invalidated != nullptr) {
            for (char** name = invalidated; *name != nullptr; ++name) {
                zoneNamed = zoneNamed || std::strcmp(*name, "Timezone") == 0;
                free(*name);
            }
            free(invalidated);
        }
        if (zoneNamed) signalEvent(self.zonePoke.get());
        return 0;
    }

    void connectTimeDate()
    {
        if (!options.timeDateService) return;
        std::string error;
        sd_bus* connection = openBus(options.systemBusAddress ? &*options.systemBusAddress : nullptr, error);
        if (connection == nullptr) {
            systemEventsLogger.notice("No time-date service: " + error);
            return;
        }
        bus = std::make_unique<BusLoop>(connection);
        // The bus routes only signals whose sender owns the service's name.
        const int added = sd_bus_match_signal(connection, nullptr, "org.freedesktop.timedate1",
                                              "/org/freedesktop/timedate1", "org.freedesktop.DBus.Properties",
                                              "PropertiesChanged", &Impl::timeDateChanged, this);
        if (added < 0) {
            systemEventsLogger.notice(std::string("No time-date service: ") + std::strerror(-added));
            bus.reset();
            return;
        }
        bus->start();
    }

    void run()
    {
        for (;;) {
            pollfd fds[] = {{stop.get(), POLLIN, 0},         {timer.get(), POLLIN, 0},
                            {inotify.get(), POLLIN, 0},      {zonePoke.get(), POLLIN, 0},
                            {pressureSome.get(), POLLPRI, 0}, {pressureFull.get(), POLLPRI, 0}};
            if (poll(fds, std::size(fds), -1) < 0) {
                if (errno == EINTR) continue;
                systemEventsLogger.error(std::string("System events stop: ") + std::strerror(errno));
                return;
            }
            if (fds[0].revents != 0) return;
            if (fds[1].revents != 0) {
                std::uint64_t expirations = 0;
                if (read(timer.get(), &expirations, sizeof expirations) == sizeof expirations) {
                    day->expired();
                } else if (errno == ECANCELED) {
                    day->clockSet();
                }
            }
            bool zone = false;
            if (fds[2].revents != 0) zone = zoneEventsPending();
            if (fds[3].revents != 0) {
                drainEvent(zonePoke.get());
                zone = true;
            }
            if (zone) zoneMayHaveChanged();
            if ((fds[5].revents & POLLPRI) != 0) {
                post(SystemEventNotification::memoryCritical);
            } else if ((fds[4].revents & POLLPRI) != 0) {
                post(SystemEventNotification::memoryWarning);
            }
            for (int index : {4, 5}) {
                if ((fds[index].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                    systemEventsLogger.notice("Memory-pressure events ended");
                    pressureAvailable = false;
                    pressureSome.reset(-1);
                    pressureFull.reset(-1);
                    break;
                }
            }
        }
    }
};

LinuxSystemEvents::LinuxSystemEvents(std::shared_ptr<MainThread> mainThread, Options options)
    : impl_(std::make_unique<Impl>())
{
    Impl& impl = *impl_;
    impl.mainThread = std::move(mainThread);
    impl.options = std::move(options);
    if (!impl.options.now) impl.options.now = [] { return Instant::now(); };
    impl.zone = Impl::currentZone();
    impl.day = std::make_unique<DayChangeWatch>(
        impl.options.now, [&impl](Instant deadline) { impl.armTimer(deadline); },
        [&impl] { impl.post(SystemEventNotification::dayChanged); });
    impl.day->start();
    impl.watchZoneFiles();
    impl.openPressure();
    impl.connectTimeDate();
    impl.thread = std::thread([&impl] { impl.run(); });
}

LinuxSystemEvents::~LinuxSystemEvents()
{
    signalEvent(impl_->stop.get());
    impl_->thread.join();
    impl_->bus.reset();
}

NotificationCenter& LinuxSystemEvents::center() { return *impl_->center; }

bool LinuxSystemEvents::memoryPressureAvailable() const { return impl_->pressureAvailable; }

const std::string& LinuxSystemEvents::memoryPressureUnavailableReason() const { return impl_->pressureUnavailable; }

}  // namespace Platform
