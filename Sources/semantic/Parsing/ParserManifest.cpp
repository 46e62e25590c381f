#include "semantic/Parsing/ParserManifest.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

std::string_view rawValue(ParserScope scope) { return ::Platform::Json::enumText(scope); }

bool AppVersionRequirement::admits(const std::optional<std::string>& version) const {
    switch (case_) {
    case Case::exact: return version && *version == text_;
    case Case::prefix: return version && version->starts_with(text_);
    case Case::any: return true;
    }
    return false;
}

SemanticCapturePlan ParserManifest::capturePlan() const {
    return SemanticCapturePlan{.parserIDs = {id},
                               .requiredAttributes = AttributeSet::base.unionWith(AttributeSet(requiredAttributes))};
}

}  // namespace semantic
