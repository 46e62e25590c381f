#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <cstdint>

namespace LocalStore {

// A position in the store's change feed: the sequence of the last change already consumed; 0 is
// before the first change.
struct ObservationCursor {
    std::int64_t sequence = 0;

    bool operator==(const ObservationCursor&) const = default;

    // {"sequence": n}; the key is required.
    nlohmann::json toJson() const;
    static ObservationCursor fromJson(const nlohmann::json& json);
};

}  // namespace LocalStore
