#pragma once

// Notifications between processes of this user: a name with an optional text object, broadcast on
// the session bus as the signal app.tolvi.DistributedNotification.Post(name: s, object: v) from the
// object /app/tolvi/DistributedNotification. Any sender is heard; an object that is not a text
// reaches observers as none.

#include "Platform/Concurrency/MainThread.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

namespace DistributedNotification {
inline constexpr const char* path = "/app/tolvi/DistributedNotification";
inline constexpr const char* interface = "app.tolvi.DistributedNotification";
inline constexpr const char* member = "Post";
}  // namespace DistributedNotification

class DistributedNotifications {
public:
    struct Options {
        std::optional<std::string> sessionBusAddress{};  // the user's session bus when none
    };
    using Callback = std::function<void(const std::optional<std::string>& object)>;
    using Token = std::uint64_t;

    // Observers are called on `mainThread`. Without a session bus nothing is sent or heard, and
    // `connected()` says so.
    DistributedNotifications(std::shared_ptr<MainThread> mainThread, Options options);
    ~DistributedNotifications();  // no observer is called after it returns
    DistributedNotifications(const DistributedNotifications&) = delete;
    DistributedNotifications& operator=(const DistributedNotifications&) = delete;

    bool connected() const;

    // Broadcasts `name` with the text `object`; false without a bus. Posts from one process arrive
    // in the order they were made.
    bool post(std::string_view name, std::string_view object);

    // Calls `callback` on the main thread for every notification named `name`, until removed.
    // Main thread only.
    Token observe(std::string name, Callback callback);
    // After this returns (on the main thread) the observer is not called again. A token not
    // observing is ignored.
    void remove(Token token);

    // How many observers there are now.
    std::size_t observers() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace Platform
