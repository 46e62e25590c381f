#include "semantic/Records/AccessibilityAttribute.hpp"

#include "semantic/Records/RawText.hpp"

namespace semantic {

namespace {
constexpr std::array<std::string_view, 10> texts{"role",  "subrole",    "title",          "description", "value",
                                                 "children", "identifier", "dom_identifier", "dom_classes", "frame"};
}

std::string_view rawValue(AccessibilityAttribute attribute) { return texts.at(static_cast<std::size_t>(attribute)); }

std::optional<AccessibilityAttribute> accessibilityAttributeFromRaw(std::string_view text) {
    return detail::caseWithRawText<AccessibilityAttribute>(texts, text);
}

}  // namespace semantic
