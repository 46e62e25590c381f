#include "semantic/Support/FamilyManifest.hpp"

#include <algorithm>

#include "semantic/Catalog/BuiltinAppProfile.hpp"
#include "semantic/Support/DesktopPlatform.hpp"

namespace semantic {

ParserManifest familyManifest(AppFamily family, std::string id, std::string version,
                              std::vector<SemanticKind> kinds, std::int16_t priority) {
    ParserManifest manifest;
    manifest.id = std::move(id);
    manifest.parserVersion = std::move(version);
    manifest.schemaVersion = 1;
    manifest.scope = ParserScope::family;
    manifest.platforms = {Platform::macos, Platform::windows, Platform::linux};
    for (const auto& entry : builtinAppProfiles()) {
        if (isWebContentProfile(entry)) continue;
        if (std::find(entry.families.begin(), entry.families.end(), family) == entry.families.end()) continue;
        manifest.appIDs.insert(manifest.appIDs.end(), entry.appIDs.begin(), entry.appIDs.end());
        manifest.executables.insert(manifest.executables.end(), entry.executables.begin(), entry.executables.end());
        manifest.urlPatterns.insert(manifest.urlPatterns.end(), entry.urlPatterns.begin(), entry.urlPatterns.end());
    }
    using enum AccessibilityAttribute;
    manifest.requiredAttributes = {subrole, title, description, value, children, identifier, domIdentifier, domClasses};
    manifest.appVersion = AppVersionRequirement::any();
    manifest.supportedKinds = std::move(kinds);
    manifest.priority = priority;
    return manifest;
}

ParserManifest desktopAppManifest(std::string id, std::string version, std::string appID,
                                  std::vector<SemanticKind> kinds) {
    ParserManifest manifest;
    manifest.id = std::move(id);
    manifest.parserVersion = std::move(version);
    manifest.schemaVersion = 1;
    manifest.scope = ParserScope::app;
    manifest.platforms = macDesktopPlatforms();
    manifest.appIDs = {std::move(appID)};
    using enum AccessibilityAttribute;
    manifest.requiredAttributes = {subrole, title, description, value, children, identifier, domIdentifier, domClasses};
    manifest.appVersion = AppVersionRequirement::any();
    manifest.supportedKinds = std::move(kinds);
    manifest.priority = 110;
    return manifest;
}

}  // namespace semantic
