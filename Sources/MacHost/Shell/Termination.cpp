#include "MacHost/Shell/Termination.hpp"

#include <asio/post.hpp>

#include <utility>

namespace MacHost {

std::shared_ptr<Termination> Termination::create(Platform::Executor main, std::shared_ptr<Platform::Clock> clock) {
    return std::make_shared<Termination>(Token{}, std::move(main), std::move(clock));
}

Termination::Termination(Token, Platform::Executor main, std::shared_ptr<Platform::Clock> clock)
    : main_(std::move(main)), clock_(std::move(clock)) {}

void Termination::begin(double timeout, std::function<Platform::Awaitable<void>()> shutdown,
                        std::function<void()> reply) {
    if (started_) return;
    started_ = true;
    reply_ = std::move(reply);

    auto armed = std::make_shared<bool>(true);
    timerArmed_ = armed;
    std::weak_ptr<Termination> weak = weak_from_this();
    clock_->schedule(timeout, [weak, armed, main = main_] {
        asio::post(main, [weak, armed] {
            if (!*armed) return;
            if (auto self = weak.lock()) self->finish();
        });
    });

    auto body = run(weak, std::move(shutdown));
    task_ = Platform::Task<void>::spawn(main_, std::move(body));
}

Platform::Awaitable<void> Termination::run(std::weak_ptr<Termination> weak,
                                           std::function<Platform::Awaitable<void>()> shutdown) {
    if (shutdown) {
        try {
            co_await shutdown();
        } catch (...) {
            // A failed or cancelled shutdown ends the wait like a finished one.
        }
    }
    if (auto self = weak.lock()) self->finish();
}

void Termination::finish() {
    if (!reply_) return;
    auto reply = std::exchange(reply_, nullptr);
    if (timerArmed_) {
        *timerArmed_ = false;
        timerArmed_.reset();
    }
    if (task_) {
        task_->cancel();
        task_.reset();
    }
    reply();
}

}  // namespace MacHost
