#pragma once

#include "Platform/Session/BusLoop.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Testing {

// The desktop's services on a private session bus: the portal's settings (Read answers with the
// value wrapped in two variants, as the portal does; a missing setting answers NotFound) and the
// screen saver's ActiveChanged signal. Every change is made on the peer's bus thread.
class DesktopPeer {
public:
    struct Settings {
        std::optional<std::uint32_t> colorScheme;
        std::optional<bool> animations;
    };

    DesktopPeer(const std::string& address, Settings settings);
    ~DesktopPeer();

    // Changes a setting and sends SettingChanged.
    void setColorScheme(std::uint32_t value);
    void setAnimations(bool value);

    // Sends ActiveChanged from the object at `path`.
    void screenSaverActive(bool active, const char* path = "/org/freedesktop/ScreenSaver");

    // Returns once every change asked for before has been sent (bounded wait).
    void sync();

    // Sends a dark colour scheme in SettingChanged from a connection that does not own the portal's
    // name, and returns once the bus has routed it.
    static void impostor(const std::string& address);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<Platform::BusLoop> loop_;
};

}  // namespace Testing
