#include "Runtime/Runtime.hpp"

#include <utility>

namespace Runtime {

Platform::Awaitable<bool> Runtime::acceptEvaluation(EvaluationRequests::Request request, Change change) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    (void)change;
    if (!evaluations_.current || evaluations_.current->id != request.id) co_return false;
    evaluations_.finish(request.id, true);
    co_return false;
}

}  // namespace Runtime
