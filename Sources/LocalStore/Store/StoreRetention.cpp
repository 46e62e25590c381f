// The store's retention: old frames and what only they used, a step per transaction.

#include "LocalStore/Database/Retention.hpp"
#include "LocalStore/Store/Store.hpp"

#include <algorithm>

namespace LocalStore {

std::int64_t Store::applyRetention(Platform::Instant at, std::int64_t batches, std::int64_t frames) {
    std::lock_guard lock(mutex_);
    Retention retention(*db_, proofs_);
    std::int64_t deleted = 0;
    for (std::int64_t step = 0; step < std::max<std::int64_t>(batches, 1); ++step) {
        const std::int64_t count = analysisTransaction([&] { return retention.step(at, frames); });
        deleted += count;
        if (count == 0) break;
    }
    return deleted;
}

}  // namespace LocalStore
