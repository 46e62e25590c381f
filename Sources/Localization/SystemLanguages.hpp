#pragma once

// The system's list of preferred languages, as a Linux session states it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Localization {

// Reads one environment variable; nothing when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> processEnvironment(std::string_view name);

// The preferred languages, most preferred first: the entries of LANGUAGE (a colon-separated list,
// empty entries dropped), then the locale that messages are shown in: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty. Entries are kept as written ("zh_TW.UTF-8",
// "C"); `Language::matching` reads them.
std::vector<std::string> systemLanguageIdentifiers(const EnvironmentReader& read);

// Where `Localization::system` takes the system's language list from: by default
// `systemLanguageIdentifiers(processEnvironment)`.
using SystemLanguageSource = std::function<std::vector<std::string>()>;

// Replaces the source. The system language is computed once per process, on first use; replacing
// the source after that fails with std::logic_error, so a replacement can never go unnoticed.
// A null source restores the default.
void setSystemLanguageSource(SystemLanguageSource source);

}  // namespace Localization
