#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Domain {

// Which gaps in the record a deep-work attempt survives.
namespace FocusGap {

// The longest gap, in seconds, that the focus rules bridge.
inline constexpr double tolerance = 15;

// Capture gap causes that count as brief interruptions.
inline constexpr std::array<std::string_view, 3> brief{"read_failure", "no_foreground", "excluded"};

// One label: a brief cause, or one of the material labels "unconfirmedMaterial" and "noEvidence".
bool bridgeable(std::string_view label);

// The labels of one observation together: not empty, and every label a brief cause.
bool bridgeable(const std::vector<std::string>& labels);

}  // namespace FocusGap

}  // namespace Domain
