#pragma once

#include "Localization/Language.hpp"
#include "MacHost/Composition/AppTheme.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>
#include <string_view>

namespace MacHost {

// The user's two kept choices: the mascot's theme and the interface language (none: follow the
// system's). Kept as one JSON value, the UTF-8 bytes of {"theme": <AppTheme>, "language": <code>}
// stored as data under "hostSettings" in the user defaults.
struct HostSettings {
    static constexpr std::string_view defaultsKey = "hostSettings";

    AppTheme theme{};
    std::optional<Localization::Language> language;

    // Compact, "theme" (its "shape" before "color") then "language", which is left out (never
    // null) when none is chosen.
    nlohmann::ordered_json toJson() const;
    // "theme" required with both its keys; "language" missing or null means none, any other value
    // must be one of the language codes exactly. Other keys are ignored. Fails with
    // Platform::DecodingError.
    static HostSettings fromJson(const nlohmann::json& json);

    // The settings stored in `defaults`: the default value when nothing is stored under the key or
    // what is stored there is not data. Stored data that is not such JSON fails with
    // Platform::DecodingError (the text that is not JSON included); nothing is written either way.
    static HostSettings load(const Platform::UserDefaults& defaults);
    // Stores the JSON text under the key, replacing what was there. Fails as `defaults` does.
    void save(Platform::UserDefaults& defaults) const;

    friend bool operator==(const HostSettings&, const HostSettings&) = default;
};

}  // namespace MacHost
