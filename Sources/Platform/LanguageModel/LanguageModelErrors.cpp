#include "Platform/LanguageModel/LanguageModelErrors.hpp"

#include "Platform/Foundation/Json.hpp"

namespace Platform {

namespace {

template <class E>
std::string describe(E kind, std::string detail, std::string_view what) {
    if (!detail.empty()) return detail;
    return std::string(what) + ": " + std::string(Json::enumText(kind));
}

}  // namespace

GenerationError::GenerationError(GenerationErrorCase kind, std::string detail)
    : CaseError(kind, describe(kind, std::move(detail), "Generation failed")) {}

LanguageModelError::LanguageModelError(LanguageModelErrorCase kind, std::string detail)
    : CaseError(kind, describe(kind, std::move(detail), "Language model failed")) {}

}  // namespace Platform
