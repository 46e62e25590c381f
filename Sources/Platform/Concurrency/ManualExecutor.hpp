#pragma once

#include "Platform/Concurrency/Awaitable.hpp"

#include <cstddef>
#include <memory>

namespace asio {
class io_context;
}

namespace Platform {

// An executor that runs nothing until told to: tests post and spawn work on it, then run what is
// ready, step by step, on the test's own thread.
class ManualExecutor {
public:
    ManualExecutor();
    ~ManualExecutor();
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    Executor executor() const;

    // Runs every handler that is ready, and those that become ready meanwhile, without waiting.
    // Returns how many ran.
    std::size_t drain();

    // Waits until one handler is ready (for work that finishes on another thread), runs it, then
    // drains. Returns how many ran; 0 when there is no outstanding work to wait for.
    std::size_t runOne();

private:
    std::unique_ptr<asio::io_context> context_;
};

}  // namespace Platform
