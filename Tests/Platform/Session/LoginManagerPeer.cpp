#include "Platform/Session/LoginManagerPeer.hpp"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace Testing {

PrivateBus::PrivateBus()
{
    char pattern[] = "/tmp/tolvi-bus-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("PrivateBus: no temporary folder");
    root_ = pattern;

    // Both ends close on exec; the child gets the writing end as descriptor 3 only.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("PrivateBus: no pipe");
    for (int& end : report) {
        const int moved = fcntl(end, F_DUPFD_CLOEXEC, 10);
        close(end);
        end = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> arguments{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                       "--address=unix:path=" + root_ + "/bus", "--print-address=3"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string home = "HOME=" + root_;
    std::string path = "PATH=/usr/bin:/bin";
    char* envp[] = {home.data(), path.data(), nullptr};
    const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, &attributes, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        pid_ = -1;
        throw std::runtime_error("PrivateBus: dbus-daemon does not start");
    }

    // The daemon writes its address once it listens; the wait is bounded.
    std::string line;
    pollfd fd{report[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        if (poll(&fd, 1, 30'000) <= 0) break;
        char buffer[256];
        const auto got = read(report[0], buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, std::size_t(got));
    }
    close(report[0]);
    if (line.find('\n') == std::string::npos) throw std::runtime_error("PrivateBus: no address from dbus-daemon");
    address_ = line.substr(0, line.find('\n'));
}

PrivateBus::~PrivateBus()
{
    if (pid_ > 0) {
        kill(-pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

namespace {

constexpr const char* managerPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
constexpr const char* userInterface = "org.freedesktop.login1.User";
constexpr const char* userPath = "/org/freedesktop/login1/user/_1000";

}  // namespace

// Touched only on the peer's bus thread once it runs.
struct LoginManagerPeer::State {
    Lookup lookup;
    bool active = true;
    bool lockedHint = false;
    std::string state = "active";

    static int getSessionByPid(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        auto& self = *static_cast<State*>(userdata);
        if (!self.lookup.byPid) {
            return sd_bus_error_set(error, "org.freedesktop.login1.NoSessionForPID", "no session for this process");
        }
        return sd_bus_reply_method_return(message, "o", sessionPath);
    }

    static int getSession(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        auto& self = *static_cast<State*>(userdata);
        const char* id = nullptr;
        if (sd_bus_message_read(message, "s", &id) < 0) return -EINVAL;
        if (!self.lookup.sessionId || *self.lookup.sessionId != id) {
            return sd_bus_error_set(error, "org.freedesktop.login1.NoSuchSession", "no such session");
        }
        return sd_bus_reply_method_return(message, "o", sessionPath);
    }

    static int getUser(sd_bus_message* message, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "o", userPath);
    }

    static int display(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                       sd_bus_error*)
    {
        auto& self = *static_cast<State*>(userdata);
        return self.lookup.displaySession ? sd_bus_message_append(reply, "(so)", "c7", sessionPath)
                                          : sd_bus_message_append(reply, "(so)", "", "/");
    }

    static int boolean(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                       void* userdata, sd_bus_error*)
    {
        auto& self = *static_cast<State*>(userdata);
        const int value = std::strcmp(property, "Active") == 0 ? self.active : self.lockedHint;
        return sd_bus_message_append(reply, "b", value);
    }

    static int text(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                    sd_bus_error*)
    {
        return sd_bus_message_append(reply, "s", static_cast<State*>(userdata)->state.c_str());
    }
};

namespace {

const sd_bus_vtable managerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", &LoginManagerPeer::State::getSessionByPid, 0),
    SD_BUS_METHOD("GetSession", "s", "o", &LoginManagerPeer::State::getSession, 0),
    SD_BUS_METHOD("GetUser", "u", "o", &LoginManagerPeer::State::getUser, 0),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable userTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Display", "(so)", &LoginManagerPeer::State::display, 0, 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable sessionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Active", "b", &LoginManagerPeer::State::boolean, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("LockedHint", "b", &LoginManagerPeer::State::boolean, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("State", "s", &LoginManagerPeer::State::text, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END,
};

sd_bus* connectTo(const std::string& address)
{
    std::string error;
    sd_bus* bus = Platform::openBus(&address, error);
    if (bus == nullptr) throw std::runtime_error("LoginManagerPeer: cannot connect: " + error);
    return bus;
}

}  // namespace

LoginManagerPeer::LoginManagerPeer(const std::string& address, Lookup lookup) : state_(std::make_shared<State>())
{
    state_->lookup = std::move(lookup);
    sd_bus* bus = connectTo(address);
    loop_ = std::make_unique<Platform::BusLoop>(bus);
    if (sd_bus_add_object_vtable(bus, nullptr, managerPath, managerInterface, managerTable, state_.get()) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, userPath, userInterface, userTable, state_.get()) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, sessionPath, sessionInterface, sessionTable, state_.get()) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
        throw std::runtime_error("LoginManagerPeer: cannot export the login manager");
    }
    loop_->start();
}

LoginManagerPeer::~LoginManagerPeer() = default;

void LoginManagerPeer::prepareForSleep(bool start)
{
    loop_->post([start](sd_bus* bus) {
        sd_bus_emit_signal(bus, managerPath, managerInterface, "PrepareForSleep", "b", int(start));
    });
}

void LoginManagerPeer::setActive(bool value)
{
    loop_->post([state = state_, value](sd_bus* bus) {
        state->active = value;
        sd_bus_emit_properties_changed(bus, sessionPath, sessionInterface, "Active", nullptr);
    });
}

void LoginManagerPeer::setLockedHint(bool value)
{
    loop_->post([state = state_, value](sd_bus* bus) {
        state->lockedHint = value;
        sd_bus_emit_properties_changed(bus, sessionPath, sessionInterface, "LockedHint", nullptr);
    });
}

void LoginManagerPeer::setState(std::string value)
{
    loop_->post([state = state_, value = std::move(value)](sd_bus* bus) {
        state->state = value;
        sd_bus_emit_properties_changed(bus, sessionPath, sessionInterface, "State", nullptr);
    });
}

void LoginManagerPeer::sync()
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    loop_->post([done](sd_bus* bus) {
        sd_bus_flush(bus);
        done->set_value();
    });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        throw std::runtime_error("LoginManagerPeer: the bus thread does not answer");
    }
}

void LoginManagerPeer::impostorPrepareForSleep(const std::string& address, bool start)
{
    sd_bus* bus = connectTo(address);
    sd_bus_emit_signal(bus, managerPath, managerInterface, "PrepareForSleep", "b", int(start));
    // The bus handles one connection's messages in order: once it answers, the signal is routed.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", &error,
                       &reply, "");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
}

}  // namespace Testing
