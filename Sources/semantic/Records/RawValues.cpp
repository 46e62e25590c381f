#include <array>
#include <string_view>

#include "semantic/Records/AccessibilityAttribute.hpp"
#include "semantic/Records/IdentityQuality.hpp"
#include "semantic/Records/Platform.hpp"
#include "semantic/Records/SemanticKind.hpp"

namespace semantic {

namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> lookup(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 3> platformTexts{"macos", "windows", "linux"};
constexpr std::array<std::string_view, 6> kindTexts{"conversation",   "message", "document", "task",
                                                    "calendar_event", "page"};
constexpr std::array<std::string_view, 6> kindCaseNames{"conversation",  "message", "document", "task",
                                                        "calendarEvent", "page"};
constexpr std::array<std::string_view, 3> qualityTexts{"stable", "derived", "ephemeral"};
constexpr std::array<std::string_view, 10> attributeTexts{"role",       "subrole",        "title",
                                                          "description", "value",         "children",
                                                          "identifier", "dom_identifier", "dom_classes",
                                                          "frame"};

}  // namespace

std::string_view rawValue(Platform platform) { return platformTexts.at(static_cast<std::size_t>(platform)); }
std::optional<Platform> platformFromRaw(std::string_view text) { return lookup<Platform>(platformTexts, text); }

std::string_view rawValue(SemanticKind kind) { return kindTexts.at(static_cast<std::size_t>(kind)); }
std::string_view caseName(SemanticKind kind) { return kindCaseNames.at(static_cast<std::size_t>(kind)); }
std::optional<SemanticKind> semanticKindFromRaw(std::string_view text) {
    return lookup<SemanticKind>(kindTexts, text);
}

std::string_view rawValue(IdentityQuality quality) { return qualityTexts.at(static_cast<std::size_t>(quality)); }
std::optional<IdentityQuality> identityQualityFromRaw(std::string_view text) {
    return lookup<IdentityQuality>(qualityTexts, text);
}

std::string_view rawValue(AccessibilityAttribute attribute) {
    return attributeTexts.at(static_cast<std::size_t>(attribute));
}
std::optional<AccessibilityAttribute> accessibilityAttributeFromRaw(std::string_view text) {
    return lookup<AccessibilityAttribute>(attributeTexts, text);
}

}  // namespace semantic
