#include "Platform/Desktop/DisplaySleep.hpp"

#include "Platform/Desktop/SessionBus.hpp"
#include "Platform/Log/Log.hpp"
#include "Platform/Session/BusLoop.hpp"

#include <systemd/sd-bus.h>

namespace Platform {

namespace {

const Log::Logger displaySleepLogger("DisplaySleep");

}  // namespace

struct ScreenSaverDisplaySleep::Impl {
    std::shared_ptr<MainThread> mainThread;
    Post post;
    std::unique_ptr<BusLoop> loop;
    bool sleeping = false;  // the displays start awake; touched on the bus thread only

    static int activeChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<Impl*>(userdata);
        int active = 0;
        if (sd_bus_message_read(message, "b", &active) < 0) return 0;
        // Some screen savers announce the change on more than one object.
        if (self.sleeping == (active != 0)) return 0;
        self.sleeping = active != 0;
        const std::string_view name =
            active != 0 ? DisplaySleepNotification::screensDidSleep : DisplaySleepNotification::screensDidWake;
        self.mainThread->post([post = self.post, name] { post(name); });
        return 0;
    }
};

ScreenSaverDisplaySleep::ScreenSaverDisplaySleep(std::shared_ptr<MainThread> mainThread, Post post, Options options)
    : impl_(std::make_unique<Impl>())
{
    impl_->mainThread = std::move(mainThread);
    impl_->post = std::move(post);
    std::string error;
    sd_bus* bus = openSessionBus(options.sessionBusAddress, error);
    if (bus == nullptr) {
        displaySleepLogger.info("No session bus for display sleep: " + error);
        return;
    }
    impl_->loop = std::make_unique<BusLoop>(bus);
    const int added = sd_bus_match_signal(bus, nullptr, "org.freedesktop.ScreenSaver", nullptr,
                                          "org.freedesktop.ScreenSaver", "ActiveChanged", &Impl::activeChanged,
                                          impl_.get());
    if (added < 0) {
        displaySleepLogger.info("Cannot follow the screen saver");
        impl_->loop.reset();
        return;
    }
    impl_->loop->start();
}

ScreenSaverDisplaySleep::~ScreenSaverDisplaySleep() { impl_->loop.reset(); }

bool ScreenSaverDisplaySleep::available() const { return impl_->loop != nullptr; }

}  // namespace Platform
