#include "semantic/Records/SemanticKind.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

namespace {
constexpr std::array<std::string_view, 6> caseNames{"conversation",  "message", "document", "task",
                                                    "calendarEvent", "page"};
}  // namespace

std::string_view rawValue(SemanticKind kind) { return ::Platform::Json::enumText(kind); }

std::string_view caseName(SemanticKind kind) { return caseNames.at(static_cast<std::size_t>(kind)); }

std::optional<SemanticKind> semanticKindFromRaw(std::string_view text) {
    return ::Platform::Json::enumFromText<SemanticKind>(text);
}

}  // namespace semantic
