#include "ruvuzavoreduvoz/Privacy/Filter.hpp"

#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace ruvuzavoreduvoz::Privacy {

Filter::Filter() : Filter(recent(), [](std::string_view text) { return Privacy::redact(text); }) {}

Filter::Filter(SharedRecent& recent, Redactor redactor) : recent_(&recent), redactor_(std::move(redactor)) {}

std::string Filter::redact(std::string_view text) {
    if (text.empty()) return std::string();
    if (const std::string_view* known = values_.find(text)) return std::string(*known);

    Recent::Digest digest{};
    try {
        digest = Platform::Sha256::digest(text);
    } catch (const Platform::CryptoError&) {
        // No digest, no sharing: the result stays within this walk.
        std::string result = redactor_(text);
        remember(text, result);
        return result;
    }
    if (std::optional<std::string> cached = recent_->value(digest)) {
        remember(text, *cached);
        return std::move(*cached);
    }

    // The patterns run without the cache's lock.
    std::string result = redactor_(text);
    remember(text, result);
    recent_->insert(digest, result);
    return result;
}

void Filter::remember(std::string_view text, std::string_view result) {
    const std::string_view input = keep(text);
    // A result equal to its input (nothing was redacted) shares the input's bytes.
    values_.add(input, result == text ? input : keep(result));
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

const std::string_view* Filter::Values::find(std::string_view text) const {
    if (entries_.empty()) return nullptr;
    const std::size_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = start(hash); slots_[at] != empty_; at = (at + 1) & mask) {
        const Entry& entry = entries_[slots_[at]];
        if (entry.hash == hash && entry.text == text) return &entry.result;
    }
    return nullptr;
}

void Filter::Values::add(std::string_view text, std::string_view result) {
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = start(hash);
    while (slots_[at] != empty_) at = (at + 1) & mask;
    slots_[at] = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{text, result, hash});
}

void Filter::Values::grow() {
    const std::size_t count = slots_.empty() ? 64 : slots_.size() * 2;
    slots_.assign(count, empty_);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(count));
    const std::size_t mask = count - 1;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        std::size_t at = start(entries_[i].hash);
        while (slots_[at] != empty_) at = (at + 1) & mask;
        slots_[at] = i;
    }
}

}  // namespace ruvuzavoreduvoz::Privacy
