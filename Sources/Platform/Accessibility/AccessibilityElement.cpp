#include "Platform/Accessibility/AccessibilityElement.hpp"

namespace Platform {
namespace {

// FNV-1a over the owner, a zero byte and the path: stable across runs and processes.
std::uint64_t identityHash(const std::string& owner, const std::string& path) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    };
    for (char c : owner) mix(static_cast<unsigned char>(c));
    mix(0);
    for (char c : path) mix(static_cast<unsigned char>(c));
    return hash;
}

}  // namespace

AccessibilityElement::AccessibilityElement(std::string owner, std::string path) : state_(std::make_shared<State>()) {
    state_->hash = identityHash(owner, path);
    state_->owner = std::move(owner);
    state_->path = std::move(path);
}

}  // namespace Platform
