#pragma once

// The process-wide choice of the interface language: a task's override, else the user's
// preference, else the system's language. Every function here may be called from any thread.

#include "Localization/Language.hpp"

#include <optional>
#include <string_view>

namespace Localization {

// The system's language: the first of the system's preferred languages that is an interface
// language (see SystemLanguages.hpp), English when none is. Computed once per process, on first use.
Language system();

// The user's choice, absent (follow the system) at process start. Kept in memory only.
std::optional<Language> preference();
void setPreference(std::optional<Language> language);

// The current language: the override bound for the running task (Localization::override in
// Override.hpp), else the preference, else the system's language.
Language language();

// The locale identifier of the current language.
inline std::string_view locale() { return language().locale(); }

}  // namespace Localization
