#pragma once

// The rules the capture-baseline developer mode shares between its variants: how its environment is
// read, where its output may go, and how its files are written.

#include "Platform/Foundation/JsonFwd.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace MacHost::CaptureBaselineRules {

// The process environment as the mode reads it: names to values.
using Environment = std::map<std::string, std::string, std::less<>>;

namespace Variable {
inline constexpr std::string_view output = "TOLVI_BASELINE_OUTPUT";
inline constexpr std::string_view watch = "TOLVI_BASELINE_WATCH";
inline constexpr std::string_view app = "TOLVI_BASELINE_APP";
inline constexpr std::string_view replay = "TOLVI_BASELINE_REPLAY";
inline constexpr std::string_view seconds = "TOLVI_BASELINE_SECONDS";
inline constexpr std::string_view window = "TOLVI_BASELINE_WINDOW";
inline constexpr std::string_view playback = "TOLVI_BASELINE_PLAYBACK";
}  // namespace Variable

// The value of `name`, if set (an empty value counts as set).
std::optional<std::string> value(const Environment& environment, std::string_view name);

// What the mode does, from its environment: the watch when TOLVI_BASELINE_WATCH is exactly "1", else
// the audit when TOLVI_BASELINE_APP or TOLVI_BASELINE_REPLAY is set (even empty), else a capture
// (the run or the playback, chosen after the permission check).
enum class Variant { watch, audit, capture };
Variant variant(const Environment& environment);

// A decimal floating-point number filling the whole text ("1.5", "+2", "1e3", "inf", "nan"); none for
// anything else, blanks around it included. A magnitude too large for a double is infinite, one too
// small is zero.
std::optional<double> parseNumber(std::string_view text);

// TOLVI_BASELINE_SECONDS: its number, or `fallback` when it is absent or does not parse, clamped to
// `lowest`...`highest`; not a number gives `lowest`.
double seconds(const Environment& environment, double fallback, double lowest, double highest);
// The run and the playback: 1...900 seconds, 15 by default.
double captureSeconds(const Environment& environment);
// The watch: 1...7200 seconds, 3600 by default.
double watchSeconds(const Environment& environment);

// The folder every output of the mode lies strictly below: build/baselines of `currentDirectory`,
// with symbolic links resolved as far as the path exists.
std::filesystem::path baselinesFolder(const std::filesystem::path& currentDirectory);

// `value` (relative to `currentDirectory` unless absolute) with dot segments removed and symbolic
// links resolved as far as the path exists, when that lies strictly below baselinesFolder; none
// otherwise (the folder itself, a sibling such as build/baselines-other, and a link under the folder
// that leads elsewhere are all outside).
std::optional<std::filesystem::path> contained(std::string_view value, const std::filesystem::path& currentDirectory);

// The output root named by TOLVI_BASELINE_OUTPUT. Fails with Platform::FileError 514 when the
// variable is absent and 513 when the path does not lie strictly below build/baselines.
std::filesystem::path outputRoot(const Environment& environment, const std::filesystem::path& currentDirectory);

// A saved snapshot's path for a replay. Fails with Platform::FileError 257 when it does not lie
// strictly below build/baselines.
std::filesystem::path replayPath(std::string_view value, const std::filesystem::path& currentDirectory);

// JSON text with sorted keys, indented by two spaces, one member per line, and a final line feed.
// Fails with EncodingError for a non-finite number; text that is not valid UTF-8 is written as U+FFFD.
std::string indentedJson(const nlohmann::json& value);

// Compact JSON text followed by one line feed: one line of a JSON lines file.
std::string jsonLine(const nlohmann::json& value);

// The SHA-256 of the file's bytes, as 64 lowercase hexadecimal digits. Fails with SystemError when
// the file cannot be read.
std::string fileDigest(const std::filesystem::path& file);

// The operating system's version text: PRETTY_NAME of `osRelease` (the os-release file), "; ", and
// the kernel's name and release as uname gives them ("Debian GNU/Linux 12 (bookworm); Linux 6.1.0").
// Without a PRETTY_NAME, only the kernel's part.
std::string operatingSystemText(const std::filesystem::path& osRelease = "/etc/os-release");

// Replaces `file` with `bytes` (mode 0600, readers see the old or the new bytes).
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The whole of `file`. Fails with SystemError when it cannot be read.
std::string readFile(const std::filesystem::path& file);

}  // namespace MacHost::CaptureBaselineRules
