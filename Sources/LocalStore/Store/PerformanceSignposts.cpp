#include "LocalStore/Store/PerformanceSignposts.hpp"

namespace LocalStore::Performance {

IntervalState Signposter::begin(std::string_view name) {
    if (!enabled_) return {};
    const std::uint64_t id = nextID_.fetch_add(1, std::memory_order_relaxed);
    logger_.debug("begin " + std::string(name) + " #" + std::to_string(id));
    return IntervalState{id};
}

void Signposter::end(std::string_view name, IntervalState state) const {
    if (!enabled_ || state.id == 0) return;
    logger_.debug("end " + std::string(name) + " #" + std::to_string(state.id));
}

}  // namespace LocalStore::Performance
