#pragma once

#include "LocalStore/Frames/Observation.hpp"
#include "LocalStore/Frames/ObservationCursor.hpp"

#include <optional>
#include <vector>

namespace LocalStore {

// One page read from the change feed: its frames in feed order, and where the next read continues.
struct ObservationPage {
    std::vector<Observation> observations{};
    std::optional<ObservationCursor> cursor{};
};

}  // namespace LocalStore
