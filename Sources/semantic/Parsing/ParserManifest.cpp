#include "semantic/Parsing/ParserManifest.hpp"

namespace semantic {

std::string_view rawValue(ParserScope scope) { return scope == ParserScope::app ? "app" : "family"; }

std::optional<ParserScope> parserScopeFromRaw(std::string_view text) {
    if (text == "app") return ParserScope::app;
    if (text == "family") return ParserScope::family;
    return std::nullopt;
}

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
