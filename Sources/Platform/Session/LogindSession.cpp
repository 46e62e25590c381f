#include "Platform/Session/LogindSession.hpp"

#include "Platform/Session/BusLoop.hpp"

#include <systemd/sd-bus.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

constexpr const char* service = "org.freedesktop.login1";
constexpr const char* managerPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
constexpr const char* userInterface = "org.freedesktop.login1.User";

// Frees an sd-bus error and message at the end of a scope.
struct Call {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ~Call()
    {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
};

std::optional<std::string> readPath(sd_bus_message* reply)
{
    const char* path = nullptr;
    if (sd_bus_message_read(reply, "o", &path) < 0 || path == nullptr) return std::nullopt;
    return std::string(path);
}

std::optional<std::string> sessionOfPid(sd_bus* bus)
{
    Call call;
    if (sd_bus_call_method(bus, service, managerPath, managerInterface, "GetSessionByPID", &call.error,
                           &call.reply, "u", std::uint32_t(getpid())) < 0) {
        return std::nullopt;
    }
    return readPath(call.reply);
}

std::optional<std::string> sessionById(sd_bus* bus, const std::string& id)
{
    Call call;
    if (sd_bus_call_method(bus, service, managerPath, managerInterface, "GetSession", &call.error, &call.reply,
                           "s", id.c_str()) < 0) {
        return std::nullopt;
    }
    return readPath(call.reply);
}

std::optional<std::string> displaySession(sd_bus* bus)
{
    std::string userPath;
    {
        Call call;
        if (sd_bus_call_method(bus, service, managerPath, managerInterface, "GetUser", &call.error, &call.reply,
                               "u", std::uint32_t(getuid())) < 0) {
            return std::nullopt;
        }
        auto path = readPath(call.reply);
        if (!path) return std::nullopt;
        userPath = *path;
    }
    Call call;
    if (sd_bus_get_property(bus, service, userPath.c_str(), userInterface, "Display", &call.error, &call.reply,
                            "(so)") < 0) {
        return std::nullopt;
    }
    const char* id = nullptr;
    const char* path = nullptr;
    if (sd_bus_message_read(call.reply, "(so)", &id, &path) < 0 || path == nullptr) return std::nullopt;
    // logind answers "/" when the user has no display session.
    if (std::strcmp(path, "/") == 0) return std::nullopt;
    return std::string(path);
}

std::optional<std::string> nameOwner(sd_bus* bus)
{
    Call call;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", &call.error, &call.reply, "s", service) < 0) {
        return std::nullopt;
    }
    const char* owner = nullptr;
    if (sd_bus_message_read(call.reply, "s", &owner) < 0 || owner == nullptr) return std::nullopt;
    return std::string(owner);
}

// Reads the variant at the message's position when it holds a boolean; skips it otherwise.
std::optional<bool> readBooleanVariant(sd_bus_message* message)
{
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(message, nullptr, &contents) < 0 || contents == nullptr) return std::nullopt;
    if (std::strcmp(contents, "b") != 0) {
        sd_bus_message_skip(message, "v");
        return std::nullopt;
    }
    int value = 0;
    if (sd_bus_message_read(message, "v", "b", &value) < 0) return std::nullopt;
    return value != 0;
}

}  // namespace

struct LogindSession::Impl {
    bool available = false;
    std::string reason;
    std::string sessionPath;

    // Dictionary reads go over a connection of their own, one at a time.
    std::mutex queryMutex;
    sd_bus* query = nullptr;

    // Signals arrive on the loop's connection; what follows is touched only on its thread.
    std::unique_ptr<BusLoop> loop;
    std::string owner;  // unique name of the login manager
    std::optional<bool> active;
    std::optional<bool> lockedHint;

    LocalNotificationCenter lifecycle;
    LocalNotificationCenter screen;

    ~Impl()
    {
        loop.reset();
        if (query != nullptr) sd_bus_flush_close_unref(query);
    }

    bool fromLoginManager(sd_bus_message* message) const
    {
        const char* sender = sd_bus_message_get_sender(message);
        return sender != nullptr && !owner.empty() && owner == sender;
    }

    void noteActive(bool value)
    {
        if (active == value) return;
        const bool known = active.has_value();
        active = value;
        if (known) {
            lifecycle.post(value ? SessionNotification::sessionDidBecomeActive
                                 : SessionNotification::sessionDidResignActive);
        }
    }

    void noteLockedHint(bool value)
    {
        if (lockedHint == value) return;
        const bool known = lockedHint.has_value();
        lockedHint = value;
        if (known) screen.post(value ? SessionNotification::screenIsLocked : SessionNotification::screenIsUnlocked);
    }

    std::optional<bool> readBooleanProperty(sd_bus* bus, const char* name) const
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int value = 0;
        const int result =
            sd_bus_get_property_trivial(bus, service, sessionPath.c_str(), sessionInterface, name, &error, 'b', &value);
        sd_bus_error_free(&error);
        if (result < 0) return std::nullopt;
        return value != 0;
    }

    static int onPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<Impl*>(userdata);
        if (!self.fromLoginManager(message)) return 0;
        int start = 0;
        if (sd_bus_message_read(message, "b", &start) < 0) return 0;
        self.lifecycle.post(start != 0 ? SessionNotification::willSleep : SessionNotification::didWake);
        return 0;
    }

    static int onPropertiesChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<Impl*>(userdata);
        if (!self.fromLoginManager(message)) return 0;
        const char* interface = nullptr;
        if (sd_bus_message_read(message, "s", &interface) < 0 || interface == nullptr ||
            std::strcmp(interface, sessionInterface) != 0) {
            return 0;
        }
        if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return 0;
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* name = nullptr;
            if (sd_bus_message_read(message, "s", &name) < 0 || name == nullptr) return 0;
            if (std::strcmp(name, "Active") == 0) {
                if (auto value = readBooleanVariant(message)) self.noteActive(*value);
            } else if (std::strcmp(name, "LockedHint") == 0) {
                if (auto value = readBooleanVariant(message)) self.noteLockedHint(*value);
            } else {
                sd_bus_message_skip(message, "v");
            }
            if (sd_bus_message_exit_container(message) < 0) return 0;
        }
        if (sd_bus_message_exit_container(message) < 0) return 0;
        // Properties announced without their values are read back.
        char** invalidated = nullptr;
        if (sd_bus_message_read_strv(message, &invalidated) < 0 || invalidated == nullptr) return 0;
        sd_bus* bus = sd_bus_message_get_bus(message);
        for (char** name = invalidated; *name != nullptr; ++name) {
            if (std::strcmp(*name, "Active") == 0) {
                if (auto value = self.readBooleanProperty(bus, "Active")) self.noteActive(*value);
            } else if (std::strcmp(*name, "LockedHint") == 0) {
                if (auto value = self.readBooleanProperty(bus, "LockedHint")) self.noteLockedHint(*value);
            }
        }
        for (char** name = invalidated; *name != nullptr; ++name) std::free(*name);
        std::free(invalidated);
        return 0;
    }

    static int onNameOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<Impl*>(userdata);
        const char* sender = sd_bus_message_get_sender(message);
        if (sender == nullptr || std::strcmp(sender, "org.freedesktop.DBus") != 0) return 0;
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0 || name == nullptr || after == nullptr) {
            return 0;
        }
        if (std::strcmp(name, service) == 0) self.owner = after;
        return 0;
    }
};

LogindSession::LogindSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LogindSession::~LogindSession() = default;

std::unique_ptr<LogindSession> LogindSession::connect(Options options)
{
    auto impl = std::make_unique<Impl>();
    auto unavailable = [&](std::string reason) {
        impl->reason = std::move(reason);
        impl->loop.reset();
        if (impl->query != nullptr) {
            sd_bus_flush_close_unref(impl->query);
            impl->query = nullptr;
        }
        return std::unique_ptr<LogindSession>(new LogindSession(std::move(impl)));
    };

    std::string error;
    const std::string* address = options.address ? &*options.address : nullptr;
    impl->query = openBus(address, error);
    if (impl->query == nullptr) return unavailable("no system bus: " + error);
    sd_bus_set_method_call_timeout(impl->query, std::uint64_t(options.methodTimeoutMicroseconds));

    if (!options.sessionId) {
        if (const char* id = std::getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0') options.sessionId = id;
    }
    auto path = sessionOfPid(impl->query);
    if (!path && options.sessionId) path = sessionById(impl->query, *options.sessionId);
    if (!path) path = displaySession(impl->query);
    if (!path) return unavailable("no login session answers for this process");
    impl->sessionPath = *path;

    sd_bus* watch = openBus(address, error);
    if (watch == nullptr) return unavailable("no system bus: " + error);
    sd_bus_set_method_call_timeout(watch, std::uint64_t(options.methodTimeoutMicroseconds));
    impl->loop = std::make_unique<BusLoop>(watch);

    // Subscribe first, then read the owner and the starting values, so that no change between the
    // two is lost. The rules name no sender: each handler checks that the login manager's current
    // owner sent the signal.
    const int matches[] = {
        sd_bus_match_signal(watch, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "NameOwnerChanged", &Impl::onNameOwnerChanged, impl.get()),
        sd_bus_match_signal(watch, nullptr, nullptr, managerPath, managerInterface, "PrepareForSleep",
                            &Impl::onPrepareForSleep, impl.get()),
        sd_bus_match_signal(watch, nullptr, nullptr, impl->sessionPath.c_str(), "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &Impl::onPropertiesChanged, impl.get()),
    };
    for (int result : matches) {
        if (result < 0) return unavailable(std::string("cannot watch the login manager: ") + std::strerror(-result));
    }
    auto owner = nameOwner(watch);
    if (!owner) return unavailable("the login manager left the bus");
    impl->owner = *owner;
    impl->active = impl->readBooleanProperty(watch, "Active");
    impl->lockedHint = impl->readBooleanProperty(watch, "LockedHint");

    impl->available = true;
    impl->loop->start();
    return std::unique_ptr<LogindSession>(new LogindSession(std::move(impl)));
}

bool LogindSession::available() const { return impl_->available; }
const std::string& LogindSession::sessionPath() const { return impl_->sessionPath; }
const std::string& LogindSession::unavailableReason() const { return impl_->reason; }
NotificationCenter& LogindSession::lifecycleCenter() { return impl_->lifecycle; }

void LogindSession::postLifecycle(std::string_view name) { impl_->lifecycle.post(name); }
NotificationCenter& LogindSession::screenCenter() { return impl_->screen; }

SessionDictionary LogindSession::dictionary()
{
    if (!impl_->available) return std::nullopt;
    std::lock_guard lock(impl_->queryMutex);
    Call call;
    if (sd_bus_call_method(impl_->query, service, impl_->sessionPath.c_str(), "org.freedesktop.DBus.Properties",
                           "GetAll", &call.error, &call.reply, "s", sessionInterface) < 0) {
        return std::nullopt;
    }
    std::map<std::string, SessionValue, std::less<>> values;
    if (sd_bus_message_enter_container(call.reply, 'a', "{sv}") < 0) return std::nullopt;
    while (sd_bus_message_enter_container(call.reply, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(call.reply, "s", &name) < 0 || name == nullptr) return std::nullopt;
        if (std::strcmp(name, "LockedHint") == 0) {
            if (auto value = readBooleanVariant(call.reply)) values[std::string(SessionKey::screenIsLocked)] = *value;
        } else if (std::strcmp(name, "Active") == 0) {
            if (auto value = readBooleanVariant(call.reply)) values[std::string(SessionKey::onConsole)] = *value;
        } else if (std::strcmp(name, "State") == 0) {
            const char* state = nullptr;
            if (sd_bus_message_read(call.reply, "v", "s", &state) >= 0 && state != nullptr) {
                values[std::string(SessionKey::loginDone)] =
                    std::strcmp(state, "online") == 0 || std::strcmp(state, "active") == 0;
            } else {
                return std::nullopt;
            }
        } else if (sd_bus_message_skip(call.reply, "v") < 0) {
            return std::nullopt;
        }
        if (sd_bus_message_exit_container(call.reply) < 0) return std::nullopt;
    }
    return values;
}

}  // namespace Platform
