#pragma once

// The fixed catalog of outside applications and web applications that the generic parsers know by
// name, each tagged with the families it belongs to.

#include <optional>
#include <string>
#include <vector>

#include "semantic/Catalog/AppFamily.hpp"
#include "semantic/Records/AppIdentity.hpp"

namespace semantic {

struct BuiltinAppProfile {
    std::string id;  // lowercase ASCII letters, digits and "_"
    std::string displayName;
    std::vector<AppFamily> families;
    std::vector<std::string> appIDs;       // macOS bundle identifiers
    std::vector<std::string> executables;  // executable file names on macOS, Windows and Linux
    std::vector<std::string> urlPatterns;  // regular expressions, each anchored at the address start

    bool operator==(const BuiltinAppProfile&) const = default;

    // True when the application identifier equals one of `appIDs`, or the last component of the
    // executable path equals one of `executables` (both without regard to case, no locale), or one
    // of `urlPatterns` matches the browser address (case-sensitive). Platform and version play no
    // part.
    bool matches(const AppIdentity& app) const;
};

// The catalog, in its fixed order. Built once, on first use, and never changed.
const std::vector<BuiltinAppProfile>& builtinAppProfiles();

// Whether the profile serves a web-content parser of its own ("github", "gitlab", "hackernews",
// "wikipedia") and so stays out of family lookups and family manifests.
bool isWebContentProfile(const BuiltinAppProfile& profile);

// The first profile of the catalog in `family` that matches `app`, leaving out the web-content
// profiles.
std::optional<BuiltinAppProfile> profile(AppFamily family, const AppIdentity& app);

}  // namespace semantic
