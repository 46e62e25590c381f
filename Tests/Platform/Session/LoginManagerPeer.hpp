#pragma once

#include "Platform/Session/BusLoop.hpp"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace Testing {

// A message bus of the test's own (dbus-daemon), standing in for the system bus.
class PrivateBus {
public:
    PrivateBus();  // throws std::runtime_error when the daemon does not start
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    std::string root_;
    std::string address_;
    pid_t pid_ = -1;
};

// A login manager on a private bus, answering what the session layer asks: session lookup by
// process, by id and through the user's display session; a session object with Active, LockedHint
// and State; and the PrepareForSleep signal. Active announces changes without its value
// (invalidation), LockedHint and State with it. Every change is made on the peer's bus thread.
class LoginManagerPeer {
public:
    struct Lookup {
        bool byPid = true;                             // GetSessionByPID answers
        std::optional<std::string> sessionId = "c7";   // the id GetSession knows
        bool displaySession = true;                    // the user's Display names the session
    };

    LoginManagerPeer(const std::string& address, Lookup lookup);
    ~LoginManagerPeer();

    static constexpr const char* sessionPath = "/org/freedesktop/login1/session/c7";

    void prepareForSleep(bool start);
    void setActive(bool value);
    void setLockedHint(bool value);
    void setState(std::string value);

    // Returns once every change asked for before has been made (bounded wait).
    void sync();

    // Sends a PrepareForSleep signal from another connection that does not own the login manager's
    // name, and returns once the bus has routed it.
    static void impostorPrepareForSleep(const std::string& address, bool start);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<Platform::BusLoop> loop_;
};

}  // namespace Testing
