#pragma once

#include "Domain/Focus/FocusInput.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <variant>

namespace Domain {

// How a deep-work attempt ended. Held in memory only.
struct FocusEnding {
    // The record broke off with a gap that does not bridge, at `at`.
    struct Away {
        Platform::Instant at;
        bool operator==(const Away&) const = default;
    };
    // The user moved to `context`.
    struct Switched {
        FocusInput::Context context;
        bool operator==(const Switched&) const = default;
    };

    std::variant<Away, Switched> value;

    static FocusEnding away(Platform::Instant at) { return {Away{at}}; }
    static FocusEnding switched(FocusInput::Context context) { return {Switched{std::move(context)}}; }

    bool operator==(const FocusEnding&) const = default;
};

}  // namespace Domain
