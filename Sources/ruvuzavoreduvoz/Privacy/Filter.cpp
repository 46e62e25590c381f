#include "ruvuzavoreduvoz/Privacy/Filter.hpp"

#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include <utility>

namespace ruvuzavoreduvoz::Privacy {

Filter::Filter() : Filter(recent(), [](std::string_view text) { return Privacy::redact(text); }) {}

Filter::Filter(SharedRecent& recent, Redactor redactor) : recent_(&recent), redactor_(std::move(redactor)) {}

std::string Filter::redact(std::string_view text) {
    if (text.empty()) return std::string();
    if (auto known = values_.find(text); known != values_.end()) return known->second;

    Recent::Digest digest{};
    try {
        digest = Platform::Sha256::digest(text);
    } catch (const Platform::CryptoError&) {
        // No digest, no sharing: the result stays within this walk.
        std::string result = redactor_(text);
        values_.emplace(std::string(text), result);
        return result;
    }
    if (std::optional<std::string> cached = recent_->value(digest)) {
        values_.emplace(std::string(text), *cached);
        return std::move(*cached);
    }

    // The patterns run without the cache's lock.
    std::string result = redactor_(text);
    values_.emplace(std::string(text), result);
    recent_->insert(digest, result);
    return result;
}

}  // namespace ruvuzavoreduvoz::Privacy
