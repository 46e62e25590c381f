#include "Localization/Localization.hpp"

#include "Localization/Override.hpp"

#include <atomic>
#include <cstdint>

namespace Localization {

namespace {

constexpr std::int16_t noPreference = -1;

// One small value: an atomic needs no lock and is never torn.
std::atomic<std::int16_t> preferenceCell{noPreference};

}  // namespace

std::optional<Language> preference() {
    std::int16_t value = preferenceCell.load(std::memory_order_acquire);
    if (value == noPreference) return std::nullopt;
    return Language(static_cast<Language::Value>(value));
}

void setPreference(std::optional<Language> language) {
    preferenceCell.store(language ? static_cast<std::int16_t>(static_cast<Language::Value>(*language)) : noPreference,
                         std::memory_order_release);
}

Language language() {
    if (std::optional<Language> bound = override.get()) return *bound;
    if (std::optional<Language> chosen = preference()) return *chosen;
    return system();
}

}  // namespace Localization
