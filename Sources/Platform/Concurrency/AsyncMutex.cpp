#include "Platform/Concurrency/AsyncMutex.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Suspension.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace Platform {

struct AsyncMutex::State {
    struct Waiter {
        std::uint64_t id;
        std::shared_ptr<Resumer<void>> resumer;
    };

    mutable std::mutex mutex;
    bool locked = false;
    std::uint64_t nextID = 0;
    std::deque<Waiter> waiters;

    // Removes the waiter `id` if it is still waiting.
    std::shared_ptr<Resumer<void>> remove(std::uint64_t id) {
        std::lock_guard lock(mutex);
        for (auto it = waiters.begin(); it != waiters.end(); ++it) {
            if (it->id == id) {
                auto resumer = std::move(it->resumer);
                waiters.erase(it);
                return resumer;
            }
        }
        return nullptr;
    }
};

AsyncMutex::AsyncMutex() : state_(std::make_shared<State>()) {}
AsyncMutex::~AsyncMutex() = default;

Awaitable<void> AsyncMutex::lock() {
    co_await checkCancellation();
    bool taken = false;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->locked) state_->locked = taken = true;
    }
    if (taken) co_return;
    auto state = state_;
    auto start = [state](std::shared_ptr<Resumer<void>> resumer) {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(state->mutex);
            if (!state->locked) {
                state->locked = true;
            } else {
                id = ++state->nextID;
                state->waiters.push_back({id, resumer});
            }
        }
        if (id == 0) {
            resumer->resume(Outcome<void>::success());
            return;
        }
        resumer->onCancel([weak = std::weak_ptr<State>(state), id] {
            auto strong = weak.lock();
            if (!strong) return;
            // Not found: the lock was handed over meanwhile; the waiter passes it on below.
            if (auto removed = strong->remove(id)) removed->fail(std::make_exception_ptr(CancellationError()));
        });
    };
    auto waiting = suspend<void>(std::move(start));
    co_await std::move(waiting);
    bool cancelled = co_await isCancelled();
    if (cancelled) {
        unlock();
        throw CancellationError();
    }
}

void AsyncMutex::unlock() {
    for (;;) {
        std::shared_ptr<Resumer<void>> next;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->waiters.empty()) {
                state_->locked = false;
                return;
            }
            next = std::move(state_->waiters.front().resumer);
            state_->waiters.pop_front();
        }
        if (next->resume(Outcome<void>::success())) return;
    }
}

bool AsyncMutex::isLocked() const {
    std::lock_guard lock(state_->mutex);
    return state_->locked;
}

std::size_t AsyncMutex::waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiters.size();
}

Awaitable<AsyncMutex::Guard> AsyncMutex::scoped() {
    co_await lock();
    co_return Guard(this);
}

}  // namespace Platform
