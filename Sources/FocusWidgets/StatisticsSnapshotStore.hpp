#pragma once

#include "FocusWidgets/SnapshotIssue.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "Platform/Foundation/BundleInfo.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

// The widget snapshot file, "focus-statistics.json" in the folder the application and the widget
// host share: one compact JSON object, readable and writable by its owner only. The application is
// its only writer and replaces it whole; the widget host only reads it. No state is kept between
// calls, and any thread may call.
namespace FocusWidgets::StatisticsSnapshotStore {

inline constexpr std::string_view fileName = "focus-statistics.json";

// The key of the bundle information that tells a program it shares the widget folder.
inline constexpr std::string_view groupKey = "TolviWidgetGroup";

// The shared folder: "tolvi" in the user's data folder ($XDG_DATA_HOME, else ~/.local/share) when
// the bundle's "TolviWidgetGroup" holds a non-empty text; absent otherwise, or when there is no data
// folder. The text itself never becomes part of the path.
std::optional<std::filesystem::path> directory(const Platform::BundleInfo& bundle);

// Writes `snapshot` into `directory`, replacing the file whole, so that a reader sees the previous
// file or the new one and never a part. The snapshot is encoded first: a number that is not finite
// fails with Platform::EncodingError before anything on disk is touched. Missing folders are made
// with mode 0700; the new file is made with mode 0600 before its first byte and is synced before it
// takes the old one's place. Any other failure is a Platform::SystemError; the previous file then
// stays as it was and no temporary file is left behind.
void write(const StatisticsSnapshot& snapshot, const std::filesystem::path& directory);

// The snapshot in `directory`. Fails with the failure of reading the file (Platform::SystemError)
// or of decoding it (Platform::DecodingError) as it comes, and with SnapshotIssue invalid(corrupted)
// when it holds charts that are not valid.
StatisticsSnapshot read(const std::filesystem::path& directory);

// The snapshot in `directory`, or why there is none: `unavailable` without a directory, otherwise
// every failure of `read` classified (SnapshotIssue::classify). Never throws.
std::variant<StatisticsSnapshot, SnapshotIssue> load(const std::optional<std::filesystem::path>& directory);

}  // namespace FocusWidgets::StatisticsSnapshotStore
