#include "Platform/Desktop/SessionBus.hpp"

#include "Platform/Session/BusLoop.hpp"

#include <systemd/sd-bus.h>

#include <cstring>

namespace Platform {

sd_bus* openSessionBus(const std::optional<std::string>& address, std::string& error)
{
    if (address) return openBus(&*address, error);
    sd_bus* bus = nullptr;
    const int result = sd_bus_open_user(&bus);
    if (result < 0) {
        error = std::strerror(-result);
        return nullptr;
    }
    return bus;
}

}  // namespace Platform
