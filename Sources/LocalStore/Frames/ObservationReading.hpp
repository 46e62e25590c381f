#pragma once

#include "LocalStore/Frames/ObservationCursor.hpp"
#include "LocalStore/Frames/ObservationPage.hpp"
#include "Platform/Concurrency/Awaitable.hpp"

#include <cstdint>
#include <optional>

namespace LocalStore {

// Reads the change feed of stored frames page by page.
class ObservationReading {
public:
    virtual ~ObservationReading() = default;
    // The frames changed after `after` (from the start without a cursor), at most `limit` (clamped
    // to 1...1000), and the cursor to resume from.
    virtual Platform::Awaitable<ObservationPage> readObservations(std::optional<ObservationCursor> after,
                                                                  std::int64_t limit) = 0;
};

}  // namespace LocalStore
