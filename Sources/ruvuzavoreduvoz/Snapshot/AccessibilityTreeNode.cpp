#include "ruvuzavoreduvoz/Snapshot/AccessibilityTreeNode.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Support/SortedObject.hpp"
#include "ruvuzavoreduvoz/Support/SortedReader.hpp"

namespace ruvuzavoreduvoz {
namespace Json = Platform::Json;
using Platform::Text::canonicallyEqual;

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
    Platform::Text::repairInPlace(role);
    Platform::Text::repairInPlace(text);
    Platform::Text::repairInPlace(subrole);
    Platform::Text::repairInPlace(title);
    Platform::Text::repairInPlace(description);
    Platform::Text::repairInPlace(value);
    Platform::Text::repairInPlace(identifier);
    Platform::Text::repairInPlace(domIdentifier);
    Platform::Text::repairInPlace(domClasses);
}

bool AccessibilityTreeNode::operator==(const AccessibilityTreeNode& o) const {
    return canonicallyEqual(role, o.role) && canonicallyEqual(text, o.text) && depth == o.depth && bounds == o.bounds &&
           onScreen == o.onScreen && offscreenGeometry == o.offscreenGeometry && canonicallyEqual(subrole, o.subrole) &&
           canonicallyEqual(title, o.title) && canonicallyEqual(description, o.description) &&
           canonicallyEqual(value, o.value) && canonicallyEqual(identifier, o.identifier) &&
           canonicallyEqual(domIdentifier, o.domIdentifier) && canonicallyEqual(domClasses, o.domClasses) &&
           isFocused == o.isFocused && isSelected == o.isSelected && numericValue == o.numericValue &&
           minValue == o.minValue && maxValue == o.maxValue && canonicallyEqual(valueDescription, o.valueDescription) &&
           isEditable == o.isEditable && isMultiline == o.isMultiline && lines == o.lines &&
           canonicallyEqual(url, o.url) && canonicallyEqual(placeholder, o.placeholder) &&
           canonicallyEqual(helpText, o.helpText) && canonicallyEqual(roleDescription, o.roleDescription) &&
           canonicallyEqual(className, o.className) && isEnabled == o.isEnabled && isExpanded == o.isExpanded &&
           isPassword == o.isPassword && isKeyboardFocusable == o.isKeyboardFocusable;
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

AccessibilityTreeNode AccessibilityTreeNode::fromJson(const nlohmann::json& object) {
    // Keys in ascending order (see SortedReader).
    detail::SortedReader o(object);
    AccessibilityTreeNode node;
    node.identifier = o.optional<std::string>("automation_id");
    node.bounds = o.optional<NodeBounds>("bounds");
    node.className = o.optional<std::string>("class_name");
    node.depth = o.required<std::uint8_t>("depth");
    node.helpText = o.optional<std::string>("help_text");
    node.isEditable = o.required<bool>("is_editable");
    node.isEnabled = o.optional<bool>("is_enabled");
    node.isExpanded = o.optional<bool>("is_expanded");
    node.isFocused = o.optional<bool>("is_focused");
    node.isKeyboardFocusable = o.optional<bool>("is_keyboard_focusable");
    node.isMultiline = o.required<bool>("is_multiline");
    node.isPassword = o.optional<bool>("is_password");
    node.isSelected = o.optional<bool>("is_selected");
    node.lines = o.optionalArray<LineSpan>("lines");
    node.maxValue = o.optional<double>("max_value");
    node.minValue = o.optional<double>("min_value");
    node.numericValue = o.optional<double>("numeric_value");
    node.offscreenGeometry = o.required<bool>("offscreen_geometry");
    node.onScreen = o.optional<bool>("on_screen");
    node.placeholder = o.optional<std::string>("placeholder");
    node.role = o.required<std::string>("role");
    node.roleDescription = o.optional<std::string>("role_description");
    node.description = o.optional<std::string>("semantic_description");
    node.domClasses = o.requiredArray<std::string>("semantic_dom_classes");
    node.domIdentifier = o.optional<std::string>("semantic_dom_identifier");
    node.subrole = o.optional<std::string>("subrole");
    node.text = o.required<std::string>("text");
    node.title = o.optional<std::string>("title");
    node.url = o.optional<std::string>("url");
    node.value = o.optional<std::string>("value");
    node.valueDescription = o.optional<std::string>("value_description");

    if (node.lines && !node.lines->empty()) {
        const std::uint64_t scalars = Platform::Text::scalarCount(node.text);
        std::erase_if(*node.lines, [scalars](const LineSpan& line) { return !line.fitsWithin(scalars); });
    }
    return node;
}

}  // namespace ruvuzavoreduvoz
