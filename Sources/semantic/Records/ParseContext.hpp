#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "semantic/Records/AppIdentity.hpp"

namespace semantic {

// What a parse gets besides the tree.
struct ParseContext {
    std::int64_t frameID = 0;
    std::int64_t capturedAtUnixMS = 0;  // milliseconds since 1970-01-01 00:00 UTC
    std::optional<std::int16_t> utcOffsetMinutes;
    std::optional<std::string> localeHint;
    AppIdentity app;
    std::uint64_t inputContentHash = 0;  // the tree's structural fingerprint
};

}  // namespace semantic
