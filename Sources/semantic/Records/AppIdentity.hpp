#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "semantic/Records/Platform.hpp"

namespace semantic {

// The observed application. Stored by the local store as JSON (snake_case keys).
struct AppIdentity {
    Platform platform = Platform::macos;
    std::optional<std::string> appID;       // bundle identifier
    std::optional<std::string> executable;  // file name of the executable (a full path is accepted too)
    std::string displayName;
    std::optional<std::string> version;
    std::optional<std::string> browserURL;  // the window's address when the application is a browser

    bool operator==(const AppIdentity&) const = default;

    // Keys "platform", "executable", "version", "app_id", "display_name", "browser_url"; absent
    // optionals are left out. Reading requires "platform" and "display_name"; a missing or null
    // optional key reads as absent; unknown keys are ignored. Failures are Platform::DecodingError.
    nlohmann::json toJson() const;
    static AppIdentity fromJson(const nlohmann::json& value);
};

}  // namespace semantic
