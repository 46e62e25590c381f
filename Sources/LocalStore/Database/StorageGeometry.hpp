#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace LocalStore::StorageGeometry {

// The page size every store file ends up with.
inline constexpr std::int64_t pageSize = 512;
// Free disk space a rebuild needs on top of two copies of the file.
inline constexpr std::uint64_t reserveBytes = 67108864;
// The free pages, in bytes, from which preparation gives them back.
inline constexpr std::int64_t reclaimThreshold = 67108864;

inline constexpr std::string_view schemaChangedMessage = "Database schema changed before storage preparation";
inline constexpr std::string_view consistencyMessage = "Storage preparation failed its consistency check";
inline constexpr std::string_view restoreLogMessage = "Cannot restore WAL after storage preparation";

// Gives the free pages of the current-version file at `url` back to the file system and converts it
// to 512-byte pages, on a connection of its own that never waits for a lock: only when its pages are
// not yet 512 bytes or its free pages reach `reclaimBytes`, and only when the disk holds two copies
// of the file plus the reserve (`availableBytes`, or the free space of its file system). Answers
// whether the file was rebuilt; after a rebuild the file is back in write-ahead-log mode.
//
// Too little space, a busy or locked file, a full disk during the rebuild and a journal mode that
// cannot leave the log give false with the file as it was. Throws StoreError 1 when the file's
// version is no longer the current one, 11 when the rebuilt file fails its checks, 1 when the log
// cannot be restored; any other failure goes on as it is.
bool prepare(const std::filesystem::path& url, std::optional<std::uint64_t> availableBytes,
             std::int64_t reclaimBytes);

// The free bytes of the file system holding `path` that an unprivileged writer may use.
std::uint64_t systemFreeSize(const std::filesystem::path& path);

}  // namespace LocalStore::StorageGeometry
