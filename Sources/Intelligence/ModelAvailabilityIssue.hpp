#pragma once

#include "Platform/Foundation/Paths.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace Intelligence {

// Why the on-device language model cannot be used.
enum class ModelAvailabilityIssue { notEnabled, notReady, notEligible, unknown };

// The issue for people, in the current interface language.
std::string message(ModelAvailabilityIssue issue);

// The language-model setting file that turns the model on: "tolvi/language-model.json" in the
// configuration folder of `paths`; none without a home folder.
std::optional<std::filesystem::path> modelSettingFile(const Platform::Paths& paths = Platform::Paths());

// The message, and for notEnabled where the model is turned on: the setting file in parentheses
// (below the home folder written from "~"), when there is one.
std::string messageWithPlace(ModelAvailabilityIssue issue, const Platform::Paths& paths = Platform::Paths());

}  // namespace Intelligence
