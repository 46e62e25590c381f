#pragma once

#include "Capture/Records/CaptureBatch.hpp"
#include "Platform/Foundation/Crypto.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace LocalStore {

// The most recent raw batches of pending frames in decoded form, so that the pending-frame worker
// need not decode a batch it asks for soon after it was recorded. Bounded by a count and by a cost
// (JSON size plus stored payload size); the oldest frames go first.
//
// No lock of its own: used under its owner's exclusion.
class CaptureCache {
public:
    struct Parameters {
        std::int64_t itemLimit = 2;
        std::int64_t byteLimit = 2097152;
    };

    explicit CaptureCache(Parameters parameters) : itemLimit_(parameters.itemLimit), byteLimit_(parameters.byteLimit) {}

    // Caches the batch stored for `frame` as `payload` with `encoding`, replacing what the frame had,
    // evicting the oldest frames until it fits. A batch with events, or one whose cost alone is over
    // the byte limit, is not cached (and the frame's old entry is gone all the same).
    void admit(std::int64_t frame, const Capture::CaptureBatch& batch, const Platform::Bytes& payload,
               std::string_view encoding, std::int64_t cost);

    // The cached batch of `frame` when it was stored exactly as `payload` with `encoding`; an entry
    // that differs is removed. Null when there is none; valid until the next change of the cache.
    const Capture::CaptureBatch* batch(std::int64_t frame, const Platform::Bytes& payload, std::string_view encoding);

    void remove(std::int64_t frame);
    // Forgets every frame not in `frames`.
    void keep(const std::unordered_set<std::int64_t>& frames);
    void removeAll();

    bool contains(std::int64_t frame) const { return entries_.contains(frame); }
    std::size_t count() const { return entries_.size(); }
    std::int64_t bytes() const { return bytes_; }

private:
    struct Entry {
        Capture::CaptureBatch batch;
        Platform::Bytes payload;
        std::string encoding;
        std::int64_t cost = 0;
    };

    std::unordered_map<std::int64_t, Entry> entries_;
    // Frames in the order they were cached, oldest first.
    std::vector<std::int64_t> order_;
    std::int64_t itemLimit_;
    std::int64_t byteLimit_;
    std::int64_t bytes_ = 0;
};

}  // namespace LocalStore
