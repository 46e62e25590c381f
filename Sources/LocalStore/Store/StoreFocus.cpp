// The store's focus reads: the model's contexts and whether judged contexts still stand.

#include "LocalStore/Store/Store.hpp"

namespace LocalStore {

std::vector<Domain::FocusInput::Context> Store::focusContexts(Platform::Instant since, Platform::Instant through,
                                                              std::optional<Platform::Instant> backlog) {
    std::lock_guard lock(mutex_);
    return readTransaction([&] { return proofs_.contexts(since, through, backlog); });
}

bool Store::current(const std::vector<Domain::FocusInput::Context>& contexts) {
    std::lock_guard lock(mutex_);
    return readTransaction([&] { return proofs_.current(contexts); });
}

}  // namespace LocalStore
