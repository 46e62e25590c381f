#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "semantic/Catalog/AppFamily.hpp"
#include "semantic/Parsing/ParserManifest.hpp"
#include "semantic/Records/SemanticKind.hpp"

namespace semantic {

// The manifest of a parser that serves a whole family: family scope on every platform, any version,
// and the application ids, executables and URL patterns of every catalog profile of the family (in
// catalog order, not deduplicated, the web-content profiles left out).
ParserManifest familyManifest(AppFamily family, std::string id, std::string version,
                              std::vector<SemanticKind> kinds, std::int16_t priority);

// The manifest of a parser for one desktop application: app scope on the desktop platforms, any
// version, the standard attributes, priority 110.
ParserManifest desktopAppManifest(std::string id, std::string version, std::string appID,
                                  std::vector<SemanticKind> kinds);

}  // namespace semantic
