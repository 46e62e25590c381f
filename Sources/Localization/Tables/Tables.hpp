#pragma once

#include "Localization/TranslationTables.hpp"

#include <array>
#include <cstddef>

namespace Localization::Tables {

inline constexpr std::size_t englishCount = 269;

extern const std::array<Translation, englishCount> english;

}  // namespace Localization::Tables
