#pragma once

#include "Domain/Activity.hpp"
#include "Platform/Foundation/Crypto.hpp"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace LocalStore {

// Decoded facts of stored frames, keyed by frame id and checked against the stored payload bytes,
// so that an unchanged fact is decoded once. When full it returns new facts without caching them
// rather than evicting older ones; its owner narrows it to the frames it still needs with `keep`.
//
// No lock of its own: used under its owner's exclusion.
class FactCache {
public:
    // Decodes one stored fact payload; throws the decoder's error.
    using Decoder = std::function<Domain::Activity::Fact(const Platform::Bytes&)>;

    struct Parameters {
        std::int64_t itemLimit = 4096;
        std::int64_t byteLimit = 2097152;
        // The JSON form of a fact when empty.
        Decoder decoder{};
    };

    struct Entry {
        Platform::Bytes payload;
        Domain::Activity::Fact value;
    };

    explicit FactCache(Parameters parameters);

    // The fact stored as `payload` for `frame`: the cached one when the bytes are the same, else
    // freshly decoded (and cached while there is room for it). A payload that does not decode throws
    // the decoder's error and leaves no entry for the frame.
    Domain::Activity::Fact value(std::int64_t frame, const Platform::Bytes& payload);

    // Forgets every frame not in `frames`.
    void keep(const std::unordered_set<std::int64_t>& frames);

    // Forgets everything.
    void removeAll();

    std::size_t count() const { return entries_.size(); }
    // The payload bytes held.
    std::int64_t bytes() const { return bytes_; }

    // The JSON form of a fact, through the strict reader.
    static Domain::Activity::Fact decode(const Platform::Bytes& payload);

private:
    std::unordered_map<std::int64_t, Entry> entries_;
    Decoder decoder_;
    std::int64_t byteLimit_;
    std::int64_t itemLimit_;
    std::int64_t bytes_ = 0;
};

}  // namespace LocalStore
