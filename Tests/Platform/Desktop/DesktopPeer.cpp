#include "Platform/Desktop/DesktopPeer.hpp"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>

namespace Testing {

namespace {

constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

}  // namespace

struct DesktopPeer::State {
    Settings settings;

    static int read(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        auto& self = *static_cast<State*>(userdata);
        const char* space = nullptr;
        const char* key = nullptr;
        if (sd_bus_message_read(message, "ss", &space, &key) < 0) return -EINVAL;
        sd_bus_message* reply = nullptr;
        int result = 0;
        if (std::strcmp(space, "org.freedesktop.appearance") == 0 && std::strcmp(key, "color-scheme") == 0
            && self.settings.colorScheme) {
            result = sd_bus_message_new_method_return(message, &reply);
            if (result >= 0) result = sd_bus_message_append(reply, "v", "v", "u", *self.settings.colorScheme);
        } else if (std::strcmp(space, "org.gnome.desktop.interface") == 0 && std::strcmp(key, "enable-animations") == 0
                   && self.settings.animations) {
            result = sd_bus_message_new_method_return(message, &reply);
            if (result >= 0) result = sd_bus_message_append(reply, "v", "v", "b", int(*self.settings.animations));
        } else {
            return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        }
        if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return result;
    }
};

namespace {

const sd_bus_vtable settingsTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Read", "ss", "v", &DesktopPeer::State::read, 0),
    SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

DesktopPeer::DesktopPeer(const std::string& address, Settings settings) : state_(std::make_shared<State>())
{
    state_->settings = settings;
    std::string error;
    sd_bus* bus = Platform::openBus(&address, error);
    if (bus == nullptr) throw std::runtime_error("DesktopPeer: " + error);
    loop_ = std::make_unique<Platform::BusLoop>(bus);
    if (sd_bus_add_object_vtable(bus, nullptr, portalPath, settingsInterface, settingsTable, state_.get()) < 0
        || sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) < 0
        || sd_bus_request_name(bus, "org.freedesktop.ScreenSaver", 0) < 0) {
        throw std::runtime_error("DesktopPeer: cannot export the services");
    }
    loop_->start();
}

DesktopPeer::~DesktopPeer() { loop_.reset(); }

void DesktopPeer::setColorScheme(std::uint32_t value)
{
    loop_->post([state = state_, value](sd_bus* bus) {
        state->settings.colorScheme = value;
        sd_bus_emit_signal(bus, portalPath, settingsInterface, "SettingChanged", "ssv", "org.freedesktop.appearance",
                           "color-scheme", "u", value);
    });
}

void DesktopPeer::setAnimations(bool value)
{
    loop_->post([state = state_, value](sd_bus* bus) {
        state->settings.animations = value;
        sd_bus_emit_signal(bus, portalPath, settingsInterface, "SettingChanged", "ssv", "org.gnome.desktop.interface",
                           "enable-animations", "b", int(value));
    });
}

void DesktopPeer::screenSaverActive(bool active, const char* path)
{
    loop_->post([active, path](sd_bus* bus) {
        sd_bus_emit_signal(bus, path, "org.freedesktop.ScreenSaver", "ActiveChanged", "b", int(active));
    });
}

void DesktopPeer::sync()
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    loop_->post([done](sd_bus* bus) {
        sd_bus_flush(bus);
        done->set_value();
    });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        throw std::runtime_error("DesktopPeer: the bus thread does not answer");
    }
}

void DesktopPeer::impostor(const std::string& address)
{
    std::string error;
    sd_bus* bus = Platform::openBus(&address, error);
    if (bus == nullptr) throw std::runtime_error("DesktopPeer: " + error);
    sd_bus_emit_signal(bus, portalPath, settingsInterface, "SettingChanged", "ssv", "org.freedesktop.appearance",
                       "color-scheme", "u", 1u);
    // A round trip to the bus: the signals sent before it have been routed once it answers.
    sd_bus_message* reply = nullptr;
    sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr,
                       &reply, "");
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
}

}  // namespace Testing
