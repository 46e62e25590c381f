#pragma once

// Files of the user's own that nobody else may read: folders made with mode 0700 and files with mode
// 0600, whatever the umask. Every failure is a SystemError.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Platform::PrivateFiles {

// Makes `folder` and its missing parents, each new one with mode 0700; folders that exist are left
// as they are. A file where a folder belongs fails with ENOTDIR.
void makeFolder(const std::filesystem::path& folder);

// Appends `line` whole to the file `current` in `folder` (made as above), created exclusively with
// mode 0600 when missing. First, when the file's size can be read, is at least one byte, and the
// line would take it past `maxBytes`, the file becomes `previous`, replacing an older one.
void appendRotating(const std::filesystem::path& folder, std::string_view current, std::string_view previous,
                    std::uintmax_t maxBytes, std::string_view line);

// Replaces `file` with `bytes` through a new file (mode 0600) in the same folder that is flushed and
// renamed over it, so readers see the old bytes or the new ones. The new file is removed on failure.
void replace(const std::filesystem::path& file, std::string_view bytes);

}  // namespace Platform::PrivateFiles
