#pragma once

#include "Localization/TranslationTables.hpp"

#include <array>
#include <cstddef>

namespace Localization::Tables {

inline constexpr std::size_t englishCount = 269;

// Each table holds the English table's keys, in the same order.
extern const std::array<Translation, englishCount> english;
extern const std::array<Translation, englishCount> japanese;
extern const std::array<Translation, englishCount> traditionalChinese;
extern const std::array<Translation, englishCount> korean;
extern const std::array<Translation, englishCount> french;
extern const std::array<Translation, englishCount> german;
extern const std::array<Translation, englishCount> italian;
extern const std::array<Translation, englishCount> spanish;
extern const std::array<Translation, englishCount> brazilianPortuguese;
extern const std::array<Translation, englishCount> europeanPortuguese;
extern const std::array<Translation, englishCount> dutch;
extern const std::array<Translation, englishCount> danish;
extern const std::array<Translation, englishCount> norwegian;
extern const std::array<Translation, englishCount> swedish;
extern const std::array<Translation, englishCount> turkish;
extern const std::array<Translation, englishCount> vietnamese;

}  // namespace Localization::Tables
