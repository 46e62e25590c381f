#pragma once

#include <filesystem>
#include <optional>

namespace Platform::Paths {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ".local/share" in the
// home folder ($HOME when absolute, else the home folder of the user's account). Absent when no
// home folder can be found. Read afresh at every call.
std::optional<std::filesystem::path> dataHome();

}  // namespace Platform::Paths
