#pragma once

// A page model's observable value: every assignment tells the observers, also when the new value
// equals the old one. Main thread only; observers are told in the order they started observing,
// after the value changed.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace MacHost {

template <class T>
class Published {
public:
    using Observer = std::function<void(const T&)>;

    Published() = default;
    explicit Published(T value) : value_(std::move(value)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    const T& get() const { return value_; }

    Published& operator=(T value) {
        value_ = std::move(value);
        notify();
        return *this;
    }

    // Changes the value in place through `change`, then tells the observers once.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(value_);
        notify();
    }

    // Returns a token for `stopObserving`.
    std::uint64_t observe(Observer observer) {
        const std::uint64_t token = ++lastToken_;
        observers_.emplace(token, std::move(observer));
        return token;
    }
    void stopObserving(std::uint64_t token) { observers_.erase(token); }

private:
    void notify() {
        // An observer may stop observing (itself or another) while being told: work on a copy.
        const auto observers = observers_;
        for (const auto& [token, observer] : observers)
            if (observers_.count(token)) observer(value_);
    }

    T value_{};
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t lastToken_ = 0;
};

}  // namespace MacHost
