#include "LocalStore/Activity/FactCache.hpp"

#include "LocalStore/Database/StoredJson.hpp"
#include "Platform/Foundation/Json.hpp"

#include <string_view>
#include <utility>

namespace LocalStore {

FactCache::FactCache(Parameters parameters)
    : decoder_(parameters.decoder ? std::move(parameters.decoder) : Decoder(&FactCache::decode)),
      byteLimit_(parameters.byteLimit),
      itemLimit_(parameters.itemLimit) {}

Domain::Activity::Fact FactCache::decode(const Platform::Bytes& payload) {
    return decodedJson<Domain::Activity::Fact>(payload);
}

Domain::Activity::Fact FactCache::value(std::int64_t frame, const Platform::Bytes& payload) {
    if (const auto found = entries_.find(frame); found != entries_.end()) {
        if (found->second.payload == payload) return found->second.value;
        bytes_ -= static_cast<std::int64_t>(found->second.payload.size());
        entries_.erase(found);
    }
    Domain::Activity::Fact fact = decoder_(payload);
    const auto size = static_cast<std::int64_t>(payload.size());
    if (static_cast<std::int64_t>(entries_.size()) < itemLimit_ && byteLimit_ - bytes_ >= size) {
        entries_.emplace(frame, Entry{.payload = payload, .value = fact});
        bytes_ += size;
    }
    return fact;
}

void FactCache::keep(const std::unordered_set<std::int64_t>& frames) {
    std::erase_if(entries_, [&](const auto& entry) {
        if (frames.contains(entry.first)) return false;
        bytes_ -= static_cast<std::int64_t>(entry.second.payload.size());
        return true;
    });
}

void FactCache::removeAll() {
    entries_.clear();
    bytes_ = 0;
}

}  // namespace LocalStore
