#pragma once

#include "Platform/Log/Signposter.hpp"

#include <string_view>

namespace LocalStore::Performance {

// The store marks its intervals on the platform's signposter, which is on only under the
// application identifier "app.tolvi.mac".
using Signposter = Platform::Log::Signposter;
using IntervalState = Platform::Log::SignpostInterval;
inline constexpr std::string_view productionIdentifier = Platform::Log::signpostIdentifier;

}  // namespace LocalStore::Performance
