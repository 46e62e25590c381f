#pragma once

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/FlatHashIndex.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz::Privacy {

// Recent redaction results, keyed by the SHA-256 digest of the input text, so that a text with
// something to redact is never kept here in its unredacted form.
//
// Results fill the current generation. Each entry accounts for 32 bytes (the digest) plus the
// UTF-8 length of its result; when an insertion would take the current generation past 1 MiB, the
// generations turn: the current one becomes the previous one (the older previous one is dropped)
// and a new current one starts empty. The cache so holds at most about 2 MiB of results. A result
// found only in the previous generation is copied back into the current one.
//
// A plain value: not thread-safe. The process-wide cache is a `SharedRecent`.
class Recent {
public:
    using Digest = Platform::Sha256Digest;

    static constexpr std::size_t generationLimit = 1'048'576;
    static constexpr std::size_t digestCost = 32;

    // The cached result for a digest. A hit in the previous generation is inserted into the
    // current one (which may turn the generations) and stays in the previous one too.
    std::optional<std::string> value(const Digest& digest);

    // Caches a result. The first result stored for a digest in the current generation stays; a
    // result whose cost would exceed a whole generation is not cached.
    void insert(const Digest& digest, std::string text);

    // The accounted size of the current generation.
    std::size_t bytes() const { return bytes_; }
    bool currentHolds(const Digest& digest) const { return current_.contains(digest); }
    bool previousHolds(const Digest& digest) const { return previous_.contains(digest); }
    std::size_t currentCount() const { return current_.size(); }
    std::size_t previousCount() const { return previous_.size(); }

private:
    // One generation's results: the entries in the order cached and an index of them by digest. A
    // lookup reads one slot of a flat table, not a chain of nodes.
    class Generation {
    public:
        // The result cached for `digest`, or none; valid until the next insertion.
        const std::string* find(const Digest& digest) const {
            // The probe passes entries of other digests: their hashes, held apart from the entries in
            // a list that stays in the cache, tell them apart without reading the entries.
            const std::uint64_t hash = hashOf(digest);
            const std::uint32_t found = index_.find(
                hash, [&](std::uint32_t entry) { return hashes_[entry] == hash && entries_[entry].digest == digest; });
            return found == Platform::FlatHashIndex::none ? nullptr : &entries_[found].text;
        }
        bool contains(const Digest& digest) const { return find(digest) != nullptr; }
        std::size_t size() const { return entries_.size(); }
        // Caches a result for a digest that has none here.
        void add(const Digest& digest, std::string text) {
            entries_.push_back(Entry{digest, std::move(text)});
            hashes_.push_back(hashOf(digest));
            index_.add(hashes_.back(), [this](std::uint32_t entry) { return hashes_[entry]; });
        }

    private:
        struct Entry {
            Digest digest;
            std::string text;
        };
        // The digest is uniformly distributed: its first bytes are a good hash.
        static std::uint64_t hashOf(const Digest& digest) {
            std::uint64_t hash = 0;
            std::memcpy(&hash, digest.data(), sizeof hash);
            return hash;
        }

        std::vector<Entry> entries_;
        std::vector<std::uint64_t> hashes_;  // hashOf each entry's digest, by entry
        Platform::FlatHashIndex index_;
    };

    Generation current_;
    Generation previous_;
    std::size_t bytes_ = 0;
};

// A `Recent` behind one lock, shared by walks on any thread. The lock is held for one lookup or
// one insertion and never while patterns run.
class SharedRecent {
public:
    std::optional<std::string> value(const Recent::Digest& digest);
    void insert(const Recent::Digest& digest, std::string text);

    // A copy of the cache as it is now, for inspection.
    Recent copy() const;

private:
    mutable std::mutex mutex_;
    Recent recent_;
};

// The process-wide cache of recent results, used by every `Filter` that is not given another.
SharedRecent& recent();

}  // namespace ruvuzavoreduvoz::Privacy
