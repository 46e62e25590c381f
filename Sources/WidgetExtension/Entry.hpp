#pragma once

#include "FocusWidgets/Artwork.hpp"
#include "FocusWidgets/ChartSnapshot.hpp"
#include "FocusWidgets/SnapshotIssue.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <optional>
#include <string>

namespace WidgetExtension {

// One timeline entry: what every widget shows from `date` on.
struct Entry {
    // When the entry becomes current.
    Platform::Instant date{};
    // The snapshot's charts, glass and notice; absent when there is no snapshot.
    std::optional<FocusWidgets::ChartSnapshot> charts{};
    std::optional<FocusWidgets::Artwork> glass{};
    // Why there is no snapshot; absent when the snapshot was read.
    std::optional<FocusWidgets::SnapshotIssue> issue{};
    std::optional<std::string> notice{};
};

}  // namespace WidgetExtension
