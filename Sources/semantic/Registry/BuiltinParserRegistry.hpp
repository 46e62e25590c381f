#pragma once

#include <vector>

#include "semantic/Registry/ParserRegistry.hpp"

namespace semantic {

// Every built-in parser, one value each, in registration order: the assistants and the note editor,
// the six site pages, the website and application parsers, the native desktop applications (all
// but notes and the team chat, which have parsers of their own), the four web-content sites, the
// editor family and the other six families.
std::vector<ParserRegistry::Parser> builtinParsers();

// The registry the application uses: every built-in parser registered in the order above. Throws the
// first RegistryError of a registration (none with the built-in manifests); nothing is returned then.
ParserRegistry builtinParserRegistry();

}  // namespace semantic
