#pragma once

#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <functional>
#include <memory>

namespace Platform {

namespace detail {

template <class T>
struct DeadlineRace {
    std::shared_ptr<Cancellation> operation;
    std::shared_ptr<Cancellation> timer;
    Outcome<T> first;  // the outcome that reaches the caller; touched only on the race's strand
    int ended = 0;
};

inline Awaitable<void> expireAfter(Clock& clock, double seconds, std::function<std::exception_ptr()> timeoutError) {
    auto sleeping = clock.sleep(seconds);
    co_await std::move(sleeping);
    std::rethrow_exception(timeoutError());
}

}  // namespace detail

// Races `operation` against a deadline `seconds` of continuous time ahead on `clock`. The first to
// end decides: the operation's value or error, or at the deadline the error made by
// `timeoutError`. The other one is then cancelled, and the caller resumes once both have ended,
// with the deciding outcome only; a late outcome is dropped. A cancellation of the caller reaches
// both. A duration of zero or less, or not a number, expires as soon as the operation first
// waits. A value that loses is dropped: an operation that acquires something must give it back
// itself when it finds its task cancelled (AsyncMutex::lock does).
template <class T>
Awaitable<T> withDeadline(Clock& clock, double seconds, Awaitable<T> operation,
                          std::function<std::exception_ptr()> timeoutError) {
    Executor executor = co_await asio::this_coro::executor;
    Strand strand = asio::make_strand(executor);
    auto race = std::make_shared<detail::DeadlineRace<T>>();
    race->operation = std::make_shared<detail::Cancellation>(strand);
    race->timer = std::make_shared<detail::Cancellation>(strand);
    auto start = [&](std::shared_ptr<Resumer<T>> resumer) {
        resumer->onCancel([weak = std::weak_ptr<detail::DeadlineRace<T>>(race)] {
            if (auto strong = weak.lock()) {
                detail::Cancellation::request(strong->operation);
                detail::Cancellation::request(strong->timer);
            }
        });
        auto ended = [race, resumer](Outcome<T> outcome, const std::shared_ptr<detail::Cancellation>& other) {
            if (!race->first.isSet()) {
                race->first = std::move(outcome);
                detail::Cancellation::request(other);
            }
            if (++race->ended == 2) resumer->resume(std::move(race->first));
        };
        detail::launch(race->operation, std::move(operation),
                       [race, ended](Outcome<T> outcome) { ended(std::move(outcome), race->timer); });
        detail::launch(race->timer, detail::expireAfter(clock, seconds, std::move(timeoutError)),
                       [race, ended](Outcome<void> outcome) {
                           ended(Outcome<T>::failure(outcome.error()), race->operation);
                       });
    };
    auto racing = suspend<T>(std::move(start));
    co_return co_await std::move(racing);
}

}  // namespace Platform
