#pragma once

#include <string>

namespace Intelligence {

// Why the on-device language model cannot be used.
enum class ModelAvailabilityIssue { notEnabled, notReady, notEligible, unknown };

// The issue for people, in the current interface language.
std::string message(ModelAvailabilityIssue issue);

}  // namespace Intelligence
