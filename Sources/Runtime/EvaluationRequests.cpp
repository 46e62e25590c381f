#include "Runtime/EvaluationRequests.hpp"

#include <stdexcept>

namespace Runtime {

void EvaluationRequests::attach(Platform::Task<void> conversation, Platform::Task<void> watcher,
                                const Request& request) {
    if (!current || current->id != request.id) {
        throw std::logic_error("EvaluationRequests::attach: the request is not the current one");
    }
    execution.emplace(request.id, std::move(conversation));
    expiration = std::move(watcher);
}

bool EvaluationRequests::finish(const Platform::Uuid& id, bool cancel) {
    if (execution && execution->first == id) {
        if (cancel) {
            execution->second.cancel();
        } else {
            execution.reset();
        }
    }
    if (!current || current->id != id) {
        return false;
    }
    if (expiration) {
        expiration->cancel();
    }
    expiration.reset();
    current.reset();
    return true;
}

}  // namespace Runtime
