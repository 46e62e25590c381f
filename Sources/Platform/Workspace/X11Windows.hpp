#pragma once

#include "Platform/Workspace/DesktopEntries.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace Platform {

// What the X server knows about a process's top-level windows: their GTK application id and
// WM_CLASS, for the windows whose _NET_WM_PID is the process (the root's children, and their
// children under a reparenting window manager). Without an X server ($DISPLAY unset or refused,
// as on a Wayland session without Xwayland) there is nothing to ask and every answer is empty.
//
// One connection of its own, opened on first use and reused; calls from several threads take
// turns. An X error (a window gone while being read) leaves that window out.
class X11Windows {
public:
    X11Windows();
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // Whether the X server could be reached.
    bool available();

    // The windows of process `pid`; empty when it has none or there is no X server.
    std::vector<DesktopEntries::WindowClass> windowsOf(std::int32_t pid);

private:
    bool connect();  // with mutex_ held

    std::mutex mutex_;
    bool tried_ = false;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t pidAtom_ = 0;
    std::uint32_t applicationIdAtom_ = 0;
};

}  // namespace Platform
