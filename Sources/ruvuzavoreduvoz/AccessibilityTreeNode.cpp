#include "ruvuzavoreduvoz/AccessibilityTreeNode.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/SortedObject.hpp"
#include "ruvuzavoreduvoz/TextEquality.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;
using detail::sameText;

AccessibilityTreeNode::AccessibilityTreeNode(Parameters p)
    : role(std::move(p.role)),
      text(std::move(p.text)),
      depth(p.depth),
      bounds(p.bounds),
      onScreen(p.onScreen),
      subrole(std::move(p.subrole)),
      title(std::move(p.title)),
      description(std::move(p.description)),
      value(std::move(p.value)),
      identifier(std::move(p.identifier)),
      domIdentifier(std::move(p.domIdentifier)),
      domClasses(std::move(p.domClasses)),
      isFocused(p.isFocused),
      isSelected(p.isSelected),
      isEditable(p.isEditable),
      isMultiline(p.isMultiline) {
    detail::repair(role);
    detail::repair(text);
    detail::repair(subrole);
    detail::repair(title);
    detail::repair(description);
    detail::repair(value);
    detail::repair(identifier);
    detail::repair(domIdentifier);
    detail::repair(domClasses);
}

bool AccessibilityTreeNode::operator==(const AccessibilityTreeNode& o) const {
    return sameText(role, o.role) && sameText(text, o.text) && depth == o.depth && bounds == o.bounds &&
           onScreen == o.onScreen && offscreenGeometry == o.offscreenGeometry && sameText(subrole, o.subrole) &&
           sameText(title, o.title) && sameText(description, o.description) && sameText(value, o.value) &&
           sameText(identifier, o.identifier) && sameText(domIdentifier, o.domIdentifier) &&
           detail::sameTexts(domClasses, o.domClasses) && isFocused == o.isFocused &&
           isSelected == o.isSelected && numericValue == o.numericValue && minValue == o.minValue &&
           maxValue == o.maxValue && sameText(valueDescription, o.valueDescription) &&
           isEditable == o.isEditable && isMultiline == o.isMultiline && lines == o.lines &&
           sameText(url, o.url) && sameText(placeholder, o.placeholder) && sameText(helpText, o.helpText) &&
           sameText(roleDescription, o.roleDescription) && sameText(className, o.className) &&
           isEnabled == o.isEnabled && isExpanded == o.isExpanded && isPassword == o.isPassword &&
           isKeyboardFocusable == o.isKeyboardFocusable;
}

nlohmann::json AccessibilityTreeNode::toJson() const {
    // Keys in ascending order (see SortedObject).
    detail::SortedObject o;
    o.setOptional("automation_id", identifier);
    if (bounds) o.setJson("bounds", bounds->toJson());
    o.setOptional("class_name", className);
    o.set("depth", depth);
    o.setOptional("help_text", helpText);
    o.set("is_editable", isEditable);
    o.setOptional("is_enabled", isEnabled);
    o.setOptional("is_expanded", isExpanded);
    o.setOptional("is_focused", isFocused);
    o.setOptional("is_keyboard_focusable", isKeyboardFocusable);
    o.set("is_multiline", isMultiline);
    o.setOptional("is_password", isPassword);
    o.setOptional("is_selected", isSelected);
    if (lines) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& line : *lines) array.push_back(line.toJson());
        o.setJson("lines", std::move(array));
    }
    o.setOptional("max_value", maxValue);
    o.setOptional("min_value", minValue);
    o.setOptional("numeric_value", numericValue);
    o.set("offscreen_geometry", offscreenGeometry);
    o.setOptional("on_screen", onScreen);
    o.setOptional("placeholder", placeholder);
    o.set("role", role);
    o.setOptional("role_description", roleDescription);
    o.setOptional("semantic_description", description);
    o.set("semantic_dom_classes", domClasses);
    o.setOptional("semantic_dom_identifier", domIdentifier);
    o.setOptional("subrole", subrole);
    o.set("text", text);
    o.setOptional("title", title);
    o.setOptional("url", url);
    o.setOptional("value", value);
    o.setOptional("value_description", valueDescription);
    return std::move(o).finish();
}

AccessibilityTreeNode AccessibilityTreeNode::fromJson(const nlohmann::json& o) {
    AccessibilityTreeNode node;
    node.role = Json::required<std::string>(o, "role");
    node.text = Json::required<std::string>(o, "text");
    node.depth = Json::required<std::uint8_t>(o, "depth");
    node.bounds = Json::optional<NodeBounds>(o, "bounds");
    node.onScreen = Json::optional<bool>(o, "on_screen");
    node.offscreenGeometry = Json::required<bool>(o, "offscreen_geometry");
    node.subrole = Json::optional<std::string>(o, "subrole");
    node.title = Json::optional<std::string>(o, "title");
    node.description = Json::optional<std::string>(o, "semantic_description");
    node.value = Json::optional<std::string>(o, "value");
    node.identifier = Json::optional<std::string>(o, "automation_id");
    node.domIdentifier = Json::optional<std::string>(o, "semantic_dom_identifier");
    node.domClasses = Json::required<std::vector<std::string>>(o, "semantic_dom_classes");
    node.isFocused = Json::optional<bool>(o, "is_focused");
    node.isSelected = Json::optional<bool>(o, "is_selected");
    node.numericValue = Json::optional<double>(o, "numeric_value");
    node.minValue = Json::optional<double>(o, "min_value");
    node.maxValue = Json::optional<double>(o, "max_value");
    node.valueDescription = Json::optional<std::string>(o, "value_description");
    node.isEditable = Json::required<bool>(o, "is_editable");
    node.isMultiline = Json::required<bool>(o, "is_multiline");
    node.lines = Json::optional<std::vector<LineSpan>>(o, "lines");
    node.url = Json::optional<std::string>(o, "url");
    node.placeholder = Json::optional<std::string>(o, "placeholder");
    node.helpText = Json::optional<std::string>(o, "help_text");
    node.roleDescription = Json::optional<std::string>(o, "role_description");
    node.className = Json::optional<std::string>(o, "class_name");
    node.isEnabled = Json::optional<bool>(o, "is_enabled");
    node.isExpanded = Json::optional<bool>(o, "is_expanded");
    node.isPassword = Json::optional<bool>(o, "is_password");
    node.isKeyboardFocusable = Json::optional<bool>(o, "is_keyboard_focusable");

    if (node.lines && !node.lines->empty()) {
        const std::uint64_t scalars = Platform::Text::scalarCount(node.text);
        std::erase_if(*node.lines, [scalars](const LineSpan& line) { return !line.fitsWithin(scalars); });
    }
    return node;
}

}  // namespace ruvuzavoreduvoz
