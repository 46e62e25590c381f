#include "LocalStore/Frames/CaptureCache.hpp"

#include <algorithm>

namespace LocalStore {

void CaptureCache::admit(std::int64_t frame, const Capture::CaptureBatch& batch, const Platform::Bytes& payload,
                         std::string_view encoding, std::int64_t cost) {
    remove(frame);
    if (!batch.events.empty()) return;
    if (itemLimit_ < 1 || cost > byteLimit_) return;
    while (!order_.empty() &&
           (static_cast<std::int64_t>(entries_.size()) >= itemLimit_ || bytes_ + cost > byteLimit_)) {
        remove(order_.front());
    }
    entries_.insert_or_assign(
        frame, Entry{.batch = batch, .payload = payload, .encoding = std::string(encoding), .cost = cost});
    order_.push_back(frame);
    bytes_ += cost;
}

const Capture::CaptureBatch* CaptureCache::batch(std::int64_t frame, const Platform::Bytes& payload,
                                                 std::string_view encoding) {
    const auto found = entries_.find(frame);
    if (found == entries_.end()) return nullptr;
    if (found->second.payload == payload && found->second.encoding == encoding) return &found->second.batch;
    remove(frame);
    return nullptr;
}

void CaptureCache::remove(std::int64_t frame) {
    const auto found = entries_.find(frame);
    if (found == entries_.end()) return;
    bytes_ -= found->second.cost;
    entries_.erase(found);
    std::erase(order_, frame);
}

void CaptureCache::keep(const std::unordered_set<std::int64_t>& frames) {
    const std::vector<std::int64_t> cached = order_;
    for (const std::int64_t frame : cached) {
        if (!frames.contains(frame)) remove(frame);
    }
}

void CaptureCache::removeAll() {
    entries_.clear();
    order_.clear();
    bytes_ = 0;
}

}  // namespace LocalStore
