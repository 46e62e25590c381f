#pragma once

#include "Localization/Localization.hpp"

#include <optional>

// Sets the process-wide preference for one test and takes it back to "follow the system" after.
class PreferenceScope {
public:
    explicit PreferenceScope(std::optional<Localization::Language> language) { Localization::setPreference(language); }
    ~PreferenceScope() { Localization::setPreference(std::nullopt); }
    PreferenceScope(const PreferenceScope&) = delete;
    PreferenceScope& operator=(const PreferenceScope&) = delete;
};
