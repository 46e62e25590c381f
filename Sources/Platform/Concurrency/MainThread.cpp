#include "Platform/Concurrency/MainThread.hpp"

#include <asio/post.hpp>

#include <utility>

namespace Platform {

ExecutorMainThread::ExecutorMainThread(Executor executor) : executor_(std::move(executor)) {}

void ExecutorMainThread::post(std::function<void()> work) { asio::post(executor_, std::move(work)); }

}  // namespace Platform
