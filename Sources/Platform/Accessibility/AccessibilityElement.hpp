#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform {

// One accessibility object of another application, as a handle. Two handles are equal when they
// name the same object (the same owner, a connection of the application, and the same path within
// it), however they were obtained; `hash` is a stable 64-bit hash of that identity, which the
// recorder uses as a window's identifier.
//
// A handle also carries its messaging timeout: the longest a read of this object may wait for the
// application. Copies share it; a handle obtained separately for the same object has its own.
class AccessibilityElement {
public:
    AccessibilityElement(std::string owner, std::string path);

    const std::string& owner() const { return state_->owner; }
    const std::string& path() const { return state_->path; }
    std::uint64_t hash() const { return state_->hash; }

    // Seconds; 0 until set, which lets the layer use its own default.
    double messagingTimeout() const { return state_->timeout.load(std::memory_order_relaxed); }
    void setMessagingTimeout(double seconds) const { state_->timeout.store(seconds, std::memory_order_relaxed); }

    friend bool operator==(const AccessibilityElement& a, const AccessibilityElement& b) {
        return a.state_ == b.state_ ||
               (a.state_->hash == b.state_->hash && a.state_->owner == b.state_->owner &&
                a.state_->path == b.state_->path);
    }

private:
    struct State {
        std::string owner;
        std::string path;
        std::uint64_t hash = 0;
        std::atomic<double> timeout{0};
    };
    std::shared_ptr<State> state_;
};

}  // namespace Platform

template <>
struct std::hash<Platform::AccessibilityElement> {
    std::size_t operator()(const Platform::AccessibilityElement& element) const noexcept {
        return static_cast<std::size_t>(element.hash());
    }
};
