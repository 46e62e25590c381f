#include "MacHost/PageKit/Debounce.hpp"

#include <utility>

namespace MacHost {

Debounce::Debounce(Platform::Executor executor, std::shared_ptr<Platform::Clock> clock, double delay)
    : executor_(std::move(executor)), clock_(std::move(clock)), delay_(delay) {}

Debounce::~Debounce() {
    if (state_->wait) state_->wait->cancel();
}

void Debounce::start(std::function<void()> action) {
    if (state_->wait) return;
    state_->action = std::move(action);
    auto body = wait(state_, clock_, delay_);
    state_->wait = Platform::spawn(executor_, std::move(body));
}

bool Debounce::pending() const { return state_->wait.has_value(); }

void Debounce::cancel() {
    stop();
    state_->wait.reset();
    state_->action = nullptr;
}

void Debounce::stop() {
    if (state_->wait) state_->wait->cancel();
}

Platform::Awaitable<void> Debounce::wait(std::weak_ptr<State> state, std::shared_ptr<Platform::Clock> clock,
                                         double delay) {
    try {
        auto sleeping = clock->sleep(delay);
        co_await std::move(sleeping);
    } catch (...) {
        co_return;
    }
    const auto self = state.lock();
    if (!self) co_return;
    self->wait.reset();
    // The action may start the next wait.
    const auto action = std::exchange(self->action, nullptr);
    if (action) action();
}

}  // namespace MacHost
