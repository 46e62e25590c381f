#pragma once

// A quit that waits for the application's orderly shutdown, but never longer than a bound: the
// reply runs exactly once, as soon as the shutdown completes or when the timeout expires, whichever
// comes first. One object serves one quit; a second begin is ignored.
//
// Lives on the main executor and is used there only; the timeout's timer fires on the clock's
// thread and hands over to the main executor.

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace MacHost {

class Termination : public std::enable_shared_from_this<Termination> {
public:
    static std::shared_ptr<Termination> create(Platform::Executor main, std::shared_ptr<Platform::Clock> clock);

    // Starts `shutdown` on the main executor and arms a one-shot timer of `timeout` seconds; `reply`
    // runs on a later turn of the main executor when the first of the two ends, and the other is
    // then cancelled or disregarded. Does nothing when a quit was begun before.
    void begin(double timeout, std::function<Platform::Awaitable<void>()> shutdown, std::function<void()> reply);

    bool started() const { return started_; }
    // A reply waits for the shutdown or the timeout.
    bool pending() const { return static_cast<bool>(reply_); }

    struct Token {};
    Termination(Token, Platform::Executor main, std::shared_ptr<Platform::Clock> clock);

private:
    void finish();
    static Platform::Awaitable<void> run(std::weak_ptr<Termination> weak,
                                         std::function<Platform::Awaitable<void>()> shutdown);

    Platform::Executor main_;
    std::shared_ptr<Platform::Clock> clock_;
    std::optional<Platform::Task<void>> task_;
    // The armed timer's generation; the timer does nothing once it no longer matches.
    std::shared_ptr<bool> timerArmed_;
    std::function<void()> reply_;
    bool started_ = false;
};

}  // namespace MacHost
