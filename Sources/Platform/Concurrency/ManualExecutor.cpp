#include "Platform/Concurrency/ManualExecutor.hpp"

#include <asio/io_context.hpp>

namespace Platform {

ManualExecutor::ManualExecutor() : context_(std::make_unique<asio::io_context>(1)) {}

ManualExecutor::~ManualExecutor() = default;

Executor ManualExecutor::executor() const { return context_->get_executor(); }

std::size_t ManualExecutor::drain() {
    std::size_t total = 0;
    for (;;) {
        context_->restart();
        std::size_t ran = context_->poll();
        if (ran == 0) return total;
        total += ran;
    }
}

std::size_t ManualExecutor::runOne() {
    context_->restart();
    std::size_t ran = context_->run_one();
    return ran == 0 ? 0 : ran + drain();
}

}  // namespace Platform
