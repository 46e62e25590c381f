#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace LocalStore {

// A bounded least-recently-used cache: values under hashable keys, each with a cost in bytes, kept
// within an item limit and a byte limit; the least recently used entries go first.
//
// The recency order is a doubly linked chain threaded through the table by key, so lookups, inserts
// and each eviction take constant time. Every operation, lookups included, changes the memo: it has
// no lock of its own and is used under its owner's exclusion.
template <class Key, class Value, class Hash = std::hash<Key>>
class Memo {
public:
    Memo(std::int64_t itemLimit, std::int64_t byteLimit) : itemLimit_(itemLimit), byteLimit_(byteLimit) {}

    // The value under `key`, which becomes the newest entry; null when there is none. The pointer
    // stays valid until the next change of the memo.
    const Value* value(const Key& key) {
        auto found = entries_.find(key);
        if (found == entries_.end()) return nullptr;
        if (!(newest_ && *newest_ == key)) {
            Entry& entry = found->second;
            detach(entry);
            attachNewest(found->first, entry);
        }
        return &found->second.value;
    }

    // Stores `value` under `key` as the newest entry, evicting the oldest entries until it fits. An
    // earlier value under the key is gone even when the new one is not stored: nothing is stored
    // with an item limit of 0 or less, or when the cost (a negative one counts as 0) exceeds the
    // byte limit.
    void insert(Value value, const Key& key, std::int64_t cost) {
        if (auto found = entries_.find(key); found != entries_.end()) unlink(found);
        if (itemLimit_ <= 0) return;
        const std::int64_t effective = cost < 0 ? 0 : cost;
        if (effective > byteLimit_) return;
        while (count() >= itemLimit_ || effective > byteLimit_ - bytes_) {
            if (!oldest_) return;
            unlink(entries_.find(*oldest_));
        }
        append(key, std::move(value), effective);
    }

    // Removes every entry whose value satisfies `predicate`, which is asked once per entry.
    template <class Predicate>
    void remove(Predicate&& predicate) {
        std::vector<Key> keys;
        keys.reserve(entries_.size());
        for (const auto& [key, entry] : entries_) keys.push_back(key);
        for (const Key& key : keys) {
            auto found = entries_.find(key);
            if (found != entries_.end() && predicate(std::as_const(found->second.value))) unlink(found);
        }
    }

    // Removes every entry; the limits stay.
    void removeAll() {
        entries_.clear();
        oldest_.reset();
        newest_.reset();
        bytes_ = 0;
    }

    std::int64_t count() const { return static_cast<std::int64_t>(entries_.size()); }
    // The sum of the entries' costs.
    std::int64_t bytes() const { return bytes_; }
    std::int64_t itemLimit() const { return itemLimit_; }
    std::int64_t byteLimit() const { return byteLimit_; }
    const std::optional<Key>& oldest() const { return oldest_; }
    const std::optional<Key>& newest() const { return newest_; }

    // The keys from the least to the most recently used.
    std::vector<Key> keys() const {
        std::vector<Key> keys;
        keys.reserve(entries_.size());
        for (const Key* key = oldest_ ? &*oldest_ : nullptr; key;) {
            keys.push_back(*key);
            const Entry& entry = entries_.at(*key);
            key = entry.newer ? &*entry.newer : nullptr;
        }
        return keys;
    }

private:
    struct Entry {
        Value value;
        std::int64_t cost = 0;
        std::optional<Key> older;
        std::optional<Key> newer;
    };
    using Entries = std::unordered_map<Key, Entry, Hash>;

    // Links a new newest entry.
    void append(const Key& key, Value value, std::int64_t cost) {
        auto [position, inserted] = entries_.try_emplace(key, Entry{std::move(value), cost, {}, {}});
        (void)inserted;  // the caller removed any entry under the key first
        attachNewest(position->first, position->second);
        bytes_ += cost;
    }

    // Takes an entry out of the chain and the table.
    void unlink(typename Entries::iterator position) {
        detach(position->second);
        bytes_ -= position->second.cost;
        entries_.erase(position);
    }

    // Takes an entry out of the chain only.
    void detach(Entry& entry) {
        if (entry.older) {
            entries_.at(*entry.older).newer = entry.newer;
        } else {
            oldest_ = entry.newer;
        }
        if (entry.newer) {
            entries_.at(*entry.newer).older = entry.older;
        } else {
            newest_ = entry.older;
        }
        entry.older.reset();
        entry.newer.reset();
    }

    // Puts a detached entry at the newest end of the chain.
    void attachNewest(const Key& key, Entry& entry) {
        entry.older = newest_;
        entry.newer.reset();
        if (newest_) {
            entries_.at(*newest_).newer = key;
        } else {
            oldest_ = key;
        }
        newest_ = key;
    }

    Entries entries_;
    std::optional<Key> oldest_;
    std::optional<Key> newest_;
    std::int64_t itemLimit_;
    std::int64_t byteLimit_;
    std::int64_t bytes_ = 0;
};

}  // namespace LocalStore
