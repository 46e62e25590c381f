#pragma once

// Desktop entry files (".desktop"): writing the main group of an application's entry, with its
// Exec line quoted so that the desktop's launchers split it back into exactly the arguments given,
// and reading back the keys of the main group.

#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Failures of writing a desktop entry. Code 0 `unrepresentableText`: a text holds a line feed, a
// carriage return or a NUL byte, or is not valid UTF-8, so that no entry carries it unchanged (an
// Exec line would start something else).
enum class DesktopEntryErrorCode : std::int64_t { unrepresentableText = 0 };

class DesktopEntryError final : public CaseError<DesktopEntryErrorCode> {
public:
    using CaseError::CaseError;
    std::string domain() const override { return "Platform.DesktopEntryError"; }
};

namespace DesktopEntry {

// The name of the main group.
inline constexpr std::string_view mainGroupName = "Desktop Entry";

// A text as the value of a string key: "\" written "\\" and a tab "\t". Fails with
// DesktopEntryError for a line feed, a carriage return, a NUL byte or text that is not valid UTF-8.
std::string escapeValue(std::string_view text);

// One argument of an Exec line before the value's escapes: always in double quotes, with '"', '`',
// '$' and '\' behind a backslash, and '%' doubled. Fails as escapeValue does.
std::string quoteArgument(std::string_view argument);

// The value of an Exec key, as written in the file: the arguments quoted one by one, joined by one
// space, then escaped as a string value (so a literal backslash in an argument takes four). Fails
// as escapeValue does, writing nothing, and for an empty list (std::invalid_argument).
std::string execValue(std::span<const std::string> arguments);

// The arguments of an Exec value as the desktop's launchers take it: the value's escapes undone,
// "%%" read as "%", field codes ("%f", "%U", ...) that stand as a word of their own dropped, then
// split at blanks outside quotes, with the quotes removed and, inside double quotes, a backslash
// before '"', '`', '$' or '\' dropped. None for a value that cannot be read (an unknown escape, an
// unclosed quote).
std::optional<std::vector<std::string>> splitExec(std::string_view value);

// The text of an application's entry: the main group with Type=Application, Name and Exec, one key
// a line. Fails as execValue does.
std::string application(std::string_view name, std::span<const std::string> arguments);

// The keys of the main group of an entry's text with their values as written (escapes not undone):
// blanks around '=' ignored, comment and blank lines skipped, keys up to the next group only. Empty
// when the text has no main group.
std::map<std::string, std::string, std::less<>> mainGroup(std::string_view text);

}  // namespace DesktopEntry

}  // namespace Platform
