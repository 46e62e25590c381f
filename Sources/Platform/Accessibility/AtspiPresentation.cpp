#include "Platform/Accessibility/AtspiCore.hpp"

#include "Platform/Accessibility/AtspiVocabulary.hpp"

// What an element's AT-SPI facts say in the recorder's vocabulary, attribute by attribute.

namespace Platform {

namespace Attr = AccessibilityAttribute;

AccessibilityReading AtspiAccessibility::Core::presented(std::string_view key, const ElementFacts& facts) {
    const auto& [presentation, states, atspiRole, nameText, descriptionText, identifierText, objectAttributes,
                 textContent, currentValue, minimumValue, maximumValue, geometry, documentUrl, linkUrl, addressField,
                 secret, staticText] = facts;
    const auto attribute = [&](std::string_view name) -> std::optional<std::string> {
        if (auto entry = objectAttributes.find(name); entry != objectAttributes.end() && !entry->second.empty())
            return entry->second;
        return std::nullopt;
    };
    AccessibilityReading reading;
    if (key == Attr::role) {
        reading = std::string(presentation.role);
    } else if (key == Attr::subrole) {
        if (!presentation.subrole.empty()) reading = std::string(presentation.subrole);
    } else if (key == Attr::title) {
        // A static text's text is its value, as elsewhere; it has no title of its own.
        if (!staticText && nameText) reading = *nameText;
    } else if (key == Attr::description) {
        if (addressField && (!descriptionText || descriptionText->empty()))
            reading = std::string(AtspiVocabulary::addressDescription);
        else if (descriptionText)
            reading = *descriptionText;
    } else if (key == Attr::value) {
        if (secret) {
        } else if (textContent) {
            reading = *textContent;
        } else if (currentValue) {
            reading = *currentValue;
        } else if (staticText && nameText) {
            reading = *nameText;
        }
    } else if (key == Attr::minValue) {
        if (minimumValue) reading = *minimumValue;
    } else if (key == Attr::maxValue) {
        if (maximumValue) reading = *maximumValue;
    } else if (key == Attr::position) {
        if (geometry) reading = AccessibilityPoint{geometry->x, geometry->y};
    } else if (key == Attr::size) {
        if (geometry) reading = AccessibilitySize{geometry->width, geometry->height};
    } else if (key == Attr::focused) {
        reading = AtspiVocabulary::has(states, ATSPI_STATE_FOCUSED);
    } else if (key == Attr::selected) {
        if (AtspiVocabulary::has(states, ATSPI_STATE_SELECTABLE))
            reading = AtspiVocabulary::has(states, ATSPI_STATE_SELECTED);
    } else if (key == Attr::enabled) {
        reading = AtspiVocabulary::has(states, ATSPI_STATE_ENABLED) ||
                  AtspiVocabulary::has(states, ATSPI_STATE_SENSITIVE);
    } else if (key == Attr::expanded) {
        if (AtspiVocabulary::has(states, ATSPI_STATE_EXPANDABLE))
            reading = AtspiVocabulary::has(states, ATSPI_STATE_EXPANDED);
    } else if (key == Attr::minimized) {
        reading = AtspiVocabulary::has(states, ATSPI_STATE_ICONIFIED);
    } else if (key == Attr::editable) {
        reading = AtspiVocabulary::has(states, ATSPI_STATE_EDITABLE);
    } else if (key == Attr::identifier) {
        if (identifierText && !identifierText->empty()) reading = *identifierText;
    } else if (key == Attr::domIdentifier) {
        if (auto id = attribute("id")) reading = *id;
    } else if (key == Attr::domClassList) {
        if (auto classes = attribute("class")) {
            std::vector<std::string> list;
            for (std::size_t at = 0; at < classes->size();) {
                const std::size_t start = classes->find_first_not_of(" \t\n", at);
                if (start == std::string::npos) break;
                const std::size_t end = std::min(classes->find_first_of(" \t\n", start), classes->size());
                list.push_back(classes->substr(start, end - start));
                at = end;
            }
            reading = std::move(list);
        }
    } else if (key == Attr::placeholderValue) {
        if (auto placeholder = attribute("placeholder-text")) reading = *placeholder;
    } else if (key == Attr::roleDescription) {
        if (auto described = attribute("roledescription")) {
            reading = *described;
        } else if (gchar* described = atspi_role_get_name(static_cast<AtspiRole>(atspiRole))) {
            reading = std::string(described);
            g_free(described);
        }
    } else if (key == Attr::url) {
        if (documentUrl) reading = AccessibilityUrl{*documentUrl};
        else if (linkUrl) reading = AccessibilityUrl{*linkUrl};
    }
    return reading;
}

}  // namespace Platform
