#include "ruvuzavoreduvoz/Privacy/Recent.hpp"

#include <utility>

namespace ruvuzavoreduvoz::Privacy {

std::optional<std::string> Recent::value(const Digest& digest) {
    if (const std::string* found = current_.find(digest)) return *found;
    const std::string* found = previous_.find(digest);
    if (!found) return std::nullopt;
    // Copied first: the insertion may turn the generations and drop the entry it came from.
    std::string text = *found;
    insert(digest, text);
    return text;
}

void Recent::insert(const Digest& digest, std::string text) {
    if (current_.contains(digest)) return;
    std::size_t cost = digestCost + text.size();
    if (cost > generationLimit) return;
    if (bytes_ + cost > generationLimit) {
        previous_ = std::move(current_);
        current_ = Generation();
        bytes_ = 0;
    }
    current_.add(digest, std::move(text));
    bytes_ += cost;
}

std::optional<std::string> SharedRecent::value(const Recent::Digest& digest) {
    std::lock_guard lock(mutex_);
    return recent_.value(digest);
}

void SharedRecent::insert(const Recent::Digest& digest, std::string text) {
    std::lock_guard lock(mutex_);
    recent_.insert(digest, std::move(text));
}

Recent SharedRecent::copy() const {
    std::lock_guard lock(mutex_);
    return recent_;
}

SharedRecent& recent() {
    static SharedRecent shared;
    return shared;
}

}  // namespace ruvuzavoreduvoz::Privacy
