#include "ruvuzavoreduvoz/Privacy/Filter.hpp"

#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace ruvuzavoreduvoz::Privacy {

Filter::Filter() : Filter(recent(), [](std::string_view text) { return Privacy::redact(text); }) {}

Filter::Filter(SharedRecent& recent, Redactor redactor) : recent_(&recent), redactor_(std::move(redactor)) {}

std::string Filter::redact(std::string_view text) {
    if (text.empty()) return std::string();
    const std::size_t hash = Values::hashOf(text);
    if (const std::string_view* known = values_.find(text, hash)) return std::string(*known);

    Recent::Digest digest{};
    try {
        digest = Platform::Sha256::digest(text);
    } catch (const Platform::CryptoError&) {
        // No digest, no sharing: the result stays within this walk.
        std::string result = redactor_(text);
        remember(text, hash, result);
        return result;
    }
    if (std::optional<std::string> cached = recent_->value(digest)) {
        remember(text, hash, *cached);
        return std::move(*cached);
    }

    // The patterns run without the cache's lock.
    std::string result = redactor_(text);
    remember(text, hash, result);
    recent_->insert(digest, result);
    return result;
}

void Filter::remember(std::string_view text, std::size_t hash, std::string_view result) {
    const std::string_view input = keep(text);
    // A result equal to its input (nothing was redacted) shares the input's bytes.
    values_.add(input, result == text ? input : keep(result), hash);
}

std::string_view Filter::keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > room_) {
        const std::size_t size = std::max(text.size(), blockSize);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = blocks_.back().get();
        room_ = size;
    }
    char* const start = next_;
    std::memcpy(start, text.data(), text.size());
    next_ += text.size();
    room_ -= text.size();
    return {start, text.size()};
}

std::string_view Filter::Values::at(std::string_view text) const {
    const std::string_view* result = find(text);
    if (!result) throw std::out_of_range("no result for this text");
    return *result;
}

const std::string_view* Filter::Values::find(std::string_view text) const { return find(text, hashOf(text)); }

const std::string_view* Filter::Values::find(std::string_view text, std::size_t hash) const {
    if (entries_.empty()) return nullptr;
    const std::uint32_t found = index_.find(hash, [&](std::uint32_t at) {
        const Entry& entry = entries_[at];
        return entry.hash == hash && entry.text == text;
    });
    return found == Platform::FlatHashIndex::none ? nullptr : &entries_[found].result;
}

void Filter::Values::add(std::string_view text, std::string_view result) { add(text, result, hashOf(text)); }

void Filter::Values::add(std::string_view text, std::string_view result, std::size_t hash) {
    entries_.push_back(Entry{text, result, hash});
    index_.add(hash, [this](std::uint32_t at) { return entries_[at].hash; });
}

}  // namespace ruvuzavoreduvoz::Privacy
