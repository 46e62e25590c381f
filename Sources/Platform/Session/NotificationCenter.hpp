#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Platform {

// Named notifications without content. Observers run on the thread that posts, may be added and
// removed from any thread (also from inside an observer), and must return quickly.
class NotificationCenter {
public:
    using Token = std::uint64_t;

    virtual ~NotificationCenter() = default;

    // Registers `callback` for the notification `name`; the token removes it again.
    virtual Token add(std::string_view name, std::function<void()> callback) = 0;

    // Removes a registration; an unknown or already removed token changes nothing.
    virtual void remove(Token token) = 0;
};

// A center that delivers what its owner posts.
class LocalNotificationCenter final : public NotificationCenter {
public:
    Token add(std::string_view name, std::function<void()> callback) override;
    void remove(Token token) override;

    // Calls every observer of `name` registered at the moment of the call, in registration order.
    // Answers how many were called.
    std::size_t post(std::string_view name);

    // How many observers are registered for `name`.
    std::size_t observers(std::string_view name) const;

private:
    struct Registration {
        std::string name;
        std::function<void()> callback;
    };

    mutable std::mutex mutex_;
    Token next_ = 1;
    std::map<Token, Registration> registrations_;
};

}  // namespace Platform
