#pragma once

#include "Platform/Session/LoginSession.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The login session as systemd-logind tells it, over the system bus.
//
// Notifications: the manager's PrepareForSleep(true) and (false) post "will sleep" and "did wake";
// the session's Active turning false or true posts "session did resign active" or "did become
// active"; its LockedHint turning true or false posts "screen is locked" or "unlocked". Signals are
// taken only from the current owner of the login manager's bus name, and observers run on the
// layer's own bus thread.
//
// The dictionary is read from the session object on each call: "CGSSessionScreenIsLocked" is
// LockedHint, "kCGSSessionOnConsoleKey" is Active, "kCGSessionLoginDoneKey" is whether State is
// "online" or "active".
class LogindSession final : public LoginSession {
public:
    struct Options {
        std::optional<std::string> address{};    // the bus; the system bus when none
        std::optional<std::string> sessionId{};  // the fallback session id; XDG_SESSION_ID when none
        std::int64_t methodTimeoutMicroseconds = 2'000'000;
    };

    // Finds this process's session: the one of our process id, else the session named by the
    // session id, else the user's display session. Never throws: when no bus, no login manager or no
    // session answers, the result is unavailable and `unavailableReason()` says why.
    static std::unique_ptr<LogindSession> connect(Options options);
    static std::unique_ptr<LogindSession> connect() { return connect(Options{}); }

    ~LogindSession() override;

    bool available() const override;
    SessionDictionary dictionary() override;
    NotificationCenter& lifecycleCenter() override;
    NotificationCenter& screenCenter() override;

    // Posts `name` on the lifecycle center, from the caller's thread: other watches of the desktop
    // (the displays' sleep) post their names beside the login manager's.
    void postLifecycle(std::string_view name);

    // The session's object path; empty when unavailable.
    const std::string& sessionPath() const;
    const std::string& unavailableReason() const;

    struct Impl;

private:
    explicit LogindSession(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace Platform
