#include "semantic/Records/SemanticKind.hpp"

#include "semantic/Records/RawText.hpp"

namespace semantic {

namespace {
constexpr std::array<std::string_view, 6> texts{"conversation", "message", "document", "task", "calendar_event", "page"};
constexpr std::array<std::string_view, 6> caseNames{"conversation",  "message", "document", "task",
                                                    "calendarEvent", "page"};
}  // namespace

std::string_view rawValue(SemanticKind kind) { return texts.at(static_cast<std::size_t>(kind)); }

std::string_view caseName(SemanticKind kind) { return caseNames.at(static_cast<std::size_t>(kind)); }

std::optional<SemanticKind> semanticKindFromRaw(std::string_view text) {
    return detail::caseWithRawText<SemanticKind>(texts, text);
}

}  // namespace semantic
