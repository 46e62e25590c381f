#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace Platform {

// Callbacks that any thread may add, remove and call. A callback is never called once its remove()
// has returned; callbacks run under this list's lock, so they must be short and must not add or
// remove callbacks themselves.
class Listeners {
public:
    // Adds `listener`; returns its token for remove().
    std::uint64_t add(std::function<void()> listener) {
        std::lock_guard lock(mutex_);
        listeners_.emplace(++last_, std::move(listener));
        return last_;
    }

    void remove(std::uint64_t token) {
        std::lock_guard lock(mutex_);
        listeners_.erase(token);
    }

    // Calls every callback, in the order they were added.
    void call() const {
        std::lock_guard lock(mutex_);
        for (const auto& entry : listeners_) entry.second();
    }

private:
    mutable std::mutex mutex_;
    std::uint64_t last_ = 0;
    std::map<std::uint64_t, std::function<void()>> listeners_;
};

}  // namespace Platform
