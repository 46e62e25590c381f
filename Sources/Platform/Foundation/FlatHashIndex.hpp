#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

// An index of entries that the caller keeps in its own array, numbered 0, 1, 2... in the order
// added, found by their hash. It is a power-of-two table of entry numbers: a hash's probe starts at
// the slot its Fibonacci multiply picks and goes on slot by slot to the first empty one; the table
// doubles when three quarters full. The index holds neither keys nor hashes: a probe asks the caller
// whether the entry at a slot is the one sought, and a growing table asks for each entry's hash.
// Adding an entry allocates nothing but the table's growth. An index moved from is only assigned
// to or destroyed.
class FlatHashIndex {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    // Where a probe ended: the entry found, or none and the empty slot a new entry would take.
    struct Probe {
        std::uint32_t entry = none;
        std::size_t slot = 0;
    };

    // Room for `expected` entries before the table first grows.
    explicit FlatHashIndex(std::size_t expected = 0) { reset(expected); }

    // Entries added so far.
    std::size_t size() const { return count_; }

    // Probes from `hash` for an entry for which `same(entry)` holds.
    template <class Same>
    Probe probe(std::uint64_t hash, Same&& same) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = start(hash);
        for (std::uint32_t entry; (entry = slots_[at]) != none; at = (at + 1) & mask) {
            if (same(entry)) return Probe{entry, at};
        }
        return Probe{none, at};
    }

    // The entry for which `same(entry)` holds among those of `hash`'s probe, or none.
    template <class Same>
    std::uint32_t find(std::uint64_t hash, Same&& same) const {
        return probe(hash, same).entry;
    }

    // Adds the next entry, numbered size(), at the empty slot where `probe` ended; nothing may have
    // been added since that probe. The caller keeps the entry before adding it: a growing table
    // places every entry again by `hashOf(entry)`, the new one included.
    template <class HashOf>
    std::uint32_t add(const Probe& probe, HashOf&& hashOf) {
        const auto entry = static_cast<std::uint32_t>(count_++);
        slots_[probe.slot] = entry;
        if (count_ * 4 > slots_.size() * 3) grow(hashOf);
        return entry;
    }

    // Adds the next entry, of `hash`, known not to be there yet.
    template <class HashOf>
    std::uint32_t add(std::uint64_t hash, HashOf&& hashOf) {
        return add(probe(hash, [](std::uint32_t) { return false; }), hashOf);
    }

    // Forgets every entry, with room for `expected` entries.
    void reset(std::size_t expected = 0) {
        count_ = 0;
        resize(std::bit_ceil(std::max<std::size_t>((expected * 4 + 2) / 3, minimumSlots)));
    }

private:
    static constexpr std::size_t minimumSlots = 64;

    std::size_t start(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void resize(std::size_t slots) {
        slots_.assign(slots, none);
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
    }

    template <class HashOf>
    void grow(HashOf& hashOf) {
        resize(slots_.size() * 2);
        const std::size_t mask = slots_.size() - 1;
        for (std::uint32_t entry = 0; entry < count_; ++entry) {
            std::size_t at = start(static_cast<std::uint64_t>(hashOf(entry)));
            while (slots_[at] != none) at = (at + 1) & mask;
            slots_[at] = entry;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t count_ = 0;
    unsigned shift_ = 64;
};

}  // namespace Platform
