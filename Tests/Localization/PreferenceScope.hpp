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

// Holds the interface language for the life of the value and puts back the previous choice.
class LanguageScope {
public:
    explicit LanguageScope(Localization::Language language) : previous_(Localization::preference()) {
        Localization::setPreference(language);
    }
    ~LanguageScope() { Localization::setPreference(previous_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    std::optional<Localization::Language> previous_;
};
