#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Outcome.hpp"
#include "Platform/Concurrency/Suspension.hpp"

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Platform {

// Ours, not Asio's channel: that has no newest-only buffering, cannot end with an error after the
// buffered elements, and lets a receiver go on while the sender's thread is still in its executor.

// What a producer learns from offering an element.
enum class YieldResult {
    enqueued,    // buffered, or handed to the waiting consumer
    dropped,     // the buffer was full and an element was discarded (see StreamBuffering)
    terminated,  // the stream is finished or its consumer has gone; nothing was kept
};

// How much a stream buffers and what it discards when full.
struct StreamBuffering {
    enum class Keep { oldest, newest };
    Keep keep = Keep::oldest;
    std::size_t capacity = 1;

    // When full, a new element is refused and the buffered ones stay.
    static StreamBuffering keepingOldest(std::size_t capacity) { return {Keep::oldest, capacity}; }
    // When full, the oldest buffered element makes room for the new one.
    static StreamBuffering keepingNewest(std::size_t capacity) { return {Keep::newest, capacity}; }
};

namespace detail {

template <class T>
class StreamCore {
public:
    explicit StreamCore(StreamBuffering buffering) : buffering_(buffering) {}

    YieldResult yield(T element) {
        std::shared_ptr<Resumer<std::optional<T>>> waiter;
        YieldResult result = YieldResult::enqueued;
        {
            std::lock_guard lock(mutex_);
            if (phase_ != Phase::open) return YieldResult::terminated;
            if (waiter_) {
                waiter = std::move(waiter_);
            } else if (buffer_.size() < buffering_.capacity) {
                buffer_.push_back(std::move(element));
            } else {
                result = YieldResult::dropped;
                if (buffering_.keep == StreamBuffering::Keep::newest && buffering_.capacity > 0) {
                    buffer_.pop_front();
                    buffer_.push_back(std::move(element));
                }
            }
        }
        if (waiter) waiter->resume(Outcome<std::optional<T>>::success(std::move(element)));
        return result;
    }

    void finish(std::exception_ptr error) {
        std::shared_ptr<Resumer<std::optional<T>>> waiter;
        std::function<void()> onTermination;
        {
            std::lock_guard lock(mutex_);
            if (phase_ != Phase::open) return;
            phase_ = Phase::finished;
            error_ = std::move(error);
            waiter = std::move(waiter_);  // present only while the buffer is empty
            if (waiter) error = std::exchange(error_, nullptr);
            onTermination = takeTermination();
        }
        if (waiter) {
            if (error) {
                waiter->fail(std::move(error));  // this thread keeps no reference to it
            } else {
                waiter->resume(Outcome<std::optional<T>>::success(std::nullopt));
            }
        }
        if (onTermination) onTermination();
    }

    // The consumer has gone or was cancelled: buffered elements are dropped.
    void terminate() {
        std::function<void()> onTermination;
        std::shared_ptr<Resumer<std::optional<T>>> waiter;
        {
            std::lock_guard lock(mutex_);
            if (phase_ == Phase::terminated) return;
            phase_ = Phase::terminated;
            buffer_.clear();
            error_ = nullptr;
            waiter = std::move(waiter_);
            onTermination = takeTermination();
        }
        if (waiter) waiter->resume(Outcome<std::optional<T>>::success(std::nullopt));
        if (onTermination) onTermination();
    }

    void setOnTermination(std::function<void()> action) {
        {
            std::lock_guard lock(mutex_);
            if (!terminationCalled_) {
                onTermination_ = std::move(action);
                return;
            }
        }
        if (action) action();
    }

    // `consumer` keeps the consuming end alive while it waits.
    static Awaitable<std::optional<T>> next(std::shared_ptr<StreamCore> self,
                                            [[maybe_unused]] std::shared_ptr<const void> consumer) {
        bool cancelled = co_await isCancelled();
        if (cancelled) {
            self->terminate();
            throw CancellationError();
        }
        Outcome<std::optional<T>> ready;
        {
            std::lock_guard lock(self->mutex_);
            if (self->waiter_) throw std::logic_error("a stream has a single consumer");
            ready = self->takeReady();
        }
        if (ready.isSet()) co_return std::move(ready).take();
        auto start = [self](std::shared_ptr<Resumer<std::optional<T>>> resumer) {
            Outcome<std::optional<T>> ready;
            {
                std::lock_guard lock(self->mutex_);
                ready = self->takeReady();
                if (!ready.isSet()) self->waiter_ = resumer;
            }
            if (ready.isSet()) {
                resumer->resume(std::move(ready));
                return;
            }
            resumer->onCancel([weak = std::weak_ptr<StreamCore>(self)] {
                auto core = weak.lock();
                if (!core) return;
                std::shared_ptr<Resumer<std::optional<T>>> waiter;
                {
                    std::lock_guard lock(core->mutex_);
                    waiter = std::move(core->waiter_);
                }
                core->terminate();
                if (waiter) waiter->fail(std::make_exception_ptr(CancellationError()));
            });
        };
        auto waiting = suspend<std::optional<T>>(std::move(start));
        co_return co_await std::move(waiting);
    }

private:
    enum class Phase { open, finished, terminated };

    // What the consumer gets without waiting: the oldest buffered element, else once the stream
    // has ended its finishing error or the end; unset while it is open and empty. The caller holds
    // mutex_.
    Outcome<std::optional<T>> takeReady() {
        if (!buffer_.empty()) {
            auto ready = Outcome<std::optional<T>>::success(std::move(buffer_.front()));
            buffer_.pop_front();
            return ready;
        }
        if (phase_ == Phase::open) return {};
        if (auto error = std::exchange(error_, nullptr)) return Outcome<std::optional<T>>::failure(error);
        return Outcome<std::optional<T>>::success(std::nullopt);
    }

    std::function<void()> takeTermination() {
        if (terminationCalled_) return nullptr;
        terminationCalled_ = true;
        return std::exchange(onTermination_, nullptr);
    }

    std::mutex mutex_;
    StreamBuffering buffering_;
    Phase phase_ = Phase::open;
    std::deque<T> buffer_;
    std::exception_ptr error_;  // the end to report after the buffer, when finished with an error
    std::shared_ptr<Resumer<std::optional<T>>> waiter_;
    std::function<void()> onTermination_;
    bool terminationCalled_ = false;
};

// Terminates the stream when the last consumer handle goes.
template <class T>
struct StreamConsumer {
    explicit StreamConsumer(std::shared_ptr<StreamCore<T>> c) : core(std::move(c)) {}
    ~StreamConsumer() { core->terminate(); }
    std::shared_ptr<StreamCore<T>> core;
};

}  // namespace detail

// The producing end of a stream. Copies share the stream; safe from any thread; never waits.
template <class T>
class Continuation {
public:
    Continuation() = default;

    // Offers `element` (see YieldResult).
    YieldResult yield(T element) const { return core_->yield(std::move(element)); }

    // Ends the stream. The consumer still takes the buffered elements, then sees the end.
    void finish() const { core_->finish(nullptr); }
    // Ends the stream with `error`, which the consumer sees after the buffered elements.
    void finish(std::exception_ptr error) const { core_->finish(std::move(error)); }

    // Runs `action` once when the stream ends (finished, or its consumer gone or cancelled), on the
    // thread that ends it; at once when it has already ended. It must not call back into a lock
    // that the ending thread may hold.
    void onTermination(std::function<void()> action) const { core_->setOnTermination(std::move(action)); }

    bool isValid() const { return core_ != nullptr; }

private:
    template <class U>
    friend struct StreamPair;
    explicit Continuation(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::StreamCore<T>> core_;
};

// The consuming end of a stream, for one consumer. Copies share it; the stream terminates when the
// last copy is gone.
template <class T>
class Stream {
public:
    Stream() = default;

    // The next element; none once the stream has ended normally; the finishing error after the
    // buffered elements when it ended with one. A cancellation of the calling task terminates the
    // stream and throws CancellationError.
    Awaitable<std::optional<T>> next() const { return detail::StreamCore<T>::next(consumer_->core, consumer_); }

    bool isValid() const { return consumer_ != nullptr; }

private:
    template <class U>
    friend struct StreamPair;
    explicit Stream(std::shared_ptr<detail::StreamConsumer<T>> consumer) : consumer_(std::move(consumer)) {}
    std::shared_ptr<detail::StreamConsumer<T>> consumer_;
};

template <class T>
struct StreamPair {
    Stream<T> stream;
    Continuation<T> continuation;

    static StreamPair make(StreamBuffering buffering) {
        auto core = std::make_shared<detail::StreamCore<T>>(buffering);
        return StreamPair{Stream<T>(std::make_shared<detail::StreamConsumer<T>>(core)), Continuation<T>(core)};
    }
};

// A new single-consumer stream with the given buffering.
template <class T>
StreamPair<T> makeStream(StreamBuffering buffering) {
    return StreamPair<T>::make(buffering);
}

}  // namespace Platform

