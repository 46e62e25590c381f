#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace Domain {

// What the menu bar shows about the user's focus right now. Its JSON form is its raw value.
enum class FocusVerdict {
    deepWork,
    notDeepWork,
    insufficientEvidence,
};

std::string_view rawValue(FocusVerdict verdict);
// Exact, case-sensitive match of a raw value; anything else is absent.
std::optional<FocusVerdict> focusVerdict(std::string_view rawValue);

}  // namespace Domain

template <>
struct Platform::Json::EnumText<Domain::FocusVerdict> {
    static constexpr std::array cases{
        std::pair{Domain::FocusVerdict::deepWork, std::string_view("deepWork")},
        std::pair{Domain::FocusVerdict::notDeepWork, std::string_view("notDeepWork")},
        std::pair{Domain::FocusVerdict::insufficientEvidence, std::string_view("insufficientEvidence")},
    };
};
