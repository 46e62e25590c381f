// Cost of moving elements through a stream to a waiting consumer, and of an uncontended turn of
// the FIFO lock, on a manual executor (no threads involved).
#include "Platform/Concurrency/AsyncMutex.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace Platform;

Awaitable<void> drainAll(Stream<int> stream, long* taken) {
    while (true) {
        auto next = stream.next();
        std::optional<int> element = co_await std::move(next);
        if (!element) co_return;
        ++*taken;
    }
}

void buffered(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        ManualExecutor executor;
        auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingOldest(count));
        long taken = 0;
        for (std::size_t i = 0; i < count; ++i) continuation.yield(static_cast<int>(i));
        continuation.finish();
        spawn(executor.executor(), drainAll(stream, &taken));
        executor.drain();
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(buffered)->Arg(32)->Arg(10000);

void handedToWaitingConsumer(benchmark::State& state) {
    const auto count = state.range(0);
    for (auto _ : state) {
        ManualExecutor executor;
        auto [stream, continuation] = makeStream<int>(StreamBuffering::keepingOldest(1));
        long taken = 0;
        spawn(executor.executor(), drainAll(stream, &taken));
        executor.drain();
        for (long i = 0; i < count; ++i) {
            continuation.yield(static_cast<int>(i));
            executor.drain();
        }
        continuation.finish();
        executor.drain();
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(handedToWaitingConsumer)->Arg(1000);

Awaitable<void> turns(AsyncMutex& mutex, long count) {
    for (long i = 0; i < count; ++i) {
        auto locking = mutex.lock();
        co_await std::move(locking);
        mutex.unlock();
    }
}

void uncontendedLock(benchmark::State& state) {
    for (auto _ : state) {
        ManualExecutor executor;
        AsyncMutex mutex;
        spawn(executor.executor(), turns(mutex, state.range(0)));
        executor.drain();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(uncontendedLock)->Arg(1000);

}  // namespace
