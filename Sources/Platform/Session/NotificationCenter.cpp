#include "Platform/Session/NotificationCenter.hpp"

#include <vector>

namespace Platform {

NotificationCenter::Token LocalNotificationCenter::add(std::string_view name, std::function<void()> callback)
{
    std::lock_guard lock(mutex_);
    const Token token = next_++;
    registrations_.emplace(token, Registration{std::string(name), std::move(callback)});
    return token;
}

void LocalNotificationCenter::remove(Token token)
{
    std::lock_guard lock(mutex_);
    registrations_.erase(token);
}

std::size_t LocalNotificationCenter::post(std::string_view name)
{
    // Observers run outside the lock, so that they may add or remove registrations.
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, registration] : registrations_) {
            if (registration.name == name) callbacks.push_back(registration.callback);
        }
    }
    for (const auto& callback : callbacks) callback();
    return callbacks.size();
}

std::size_t LocalNotificationCenter::observers(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [token, registration] : registrations_) count += registration.name == name ? 1 : 0;
    return count;
}

}  // namespace Platform
