#pragma once

// A burst of calls folded into one: the first start() of a burst begins a wait of `delay` seconds
// on the clock, the starts that come while it runs add nothing, and when it ends the action of the
// first start runs once, on the executor. The pages use it to reload once after a burst of store
// changes. Main executor only; the wait holds the debounce weakly, so a debounce destroyed while
// waiting runs nothing.

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace MacHost {

class Debounce {
public:
    Debounce(Platform::Executor executor, std::shared_ptr<Platform::Clock> clock, double delay);
    // Cancels a running wait.
    ~Debounce();
    Debounce(const Debounce&) = delete;
    Debounce& operator=(const Debounce&) = delete;

    // Begins a wait that ends by running `action`, unless a wait is pending: the call then folds
    // into it and `action` is dropped.
    void start(std::function<void()> action);
    // A wait is running, or was stopped and not cancelled since.
    bool pending() const;
    // Ends the wait without running its action; the next start begins a new one.
    void cancel();
    // Ends the wait without running its action and keeps it pending: later starts fold into it
    // until the next cancel().
    void stop();

private:
    struct State {
        std::optional<Platform::Task<void>> wait;
        std::function<void()> action;
    };
    static Platform::Awaitable<void> wait(std::weak_ptr<State> state, std::shared_ptr<Platform::Clock> clock,
                                          double delay);

    Platform::Executor executor_;
    std::shared_ptr<Platform::Clock> clock_;
    double delay_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace MacHost
