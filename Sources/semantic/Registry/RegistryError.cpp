#include "semantic/Registry/RegistryError.hpp"

namespace semantic {

std::string RegistryError::message() const {
    const char* name = "invalidManifest";
    if (case_ == Case::duplicateParser) name = "duplicateParser";
    if (case_ == Case::invalidURLPattern) name = "invalidURLPattern";
    return std::string(name) + "(\"" + id_ + "\")";
}

}  // namespace semantic
