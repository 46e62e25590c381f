#include "semantic/Capture/CapturedAccessibilityNode.hpp"

#include "Platform/Foundation/Json.hpp"

namespace semantic {

nlohmann::json CapturedAccessibilityNode::toJson() const {
    namespace Json = ::Platform::Json;
    nlohmann::json object = Json::object();
    Json::set(object, "role", role);
    Json::set(object, "text", text);
    Json::set(object, "depth", depth);
    Json::setOptional(object, "bounds", bounds);
    Json::setOptional(object, "value", value);
    Json::setOptional(object, "url", url);
    Json::setOptional(object, "placeholder", placeholder);
    Json::setOptional(object, "subrole", subrole);
    Json::setOptional(object, "on_screen", onScreen);
    Json::set(object, "offscreen_geometry", offscreenGeometry);
    Json::setOptional(object, "automation_id", automationID);
    Json::setOptional(object, "dom_identifier", domIdentifier);
    Json::setOptional(object, "class_name", className);
    Json::setOptional(object, "help_text", helpText);
    Json::setOptional(object, "role_description", roleDescription);
    Json::setOptional(object, "is_enabled", isEnabled);
    Json::setOptional(object, "is_focused", isFocused);
    Json::setOptional(object, "is_selected", isSelected);
    Json::setOptional(object, "is_expanded", isExpanded);
    Json::setOptional(object, "is_password", isPassword);
    Json::setOptional(object, "is_keyboard_focusable", isKeyboardFocusable);
    return object;
}

CapturedAccessibilityNode CapturedAccessibilityNode::fromJson(const nlohmann::json& value) {
    namespace Json = ::Platform::Json;
    CapturedAccessibilityNode node;
    node.role = Json::required<std::string>(value, "role");
    node.text = Json::optional<std::string>(value, "text").value_or(std::string());
    node.depth = Json::optional<std::uint8_t>(value, "depth").value_or(0);
    node.bounds = Json::optional<NodeBounds>(value, "bounds");
    node.onScreen = Json::optional<bool>(value, "on_screen");
    node.offscreenGeometry = Json::optional<bool>(value, "offscreen_geometry").value_or(false);
    node.automationID = Json::optional<std::string>(value, "automation_id");
    node.domIdentifier = Json::optional<std::string>(value, "dom_identifier");
    node.className = Json::optional<std::string>(value, "class_name");
    node.value = Json::optional<std::string>(value, "value");
    node.helpText = Json::optional<std::string>(value, "help_text");
    node.url = Json::optional<std::string>(value, "url");
    node.placeholder = Json::optional<std::string>(value, "placeholder");
    node.roleDescription = Json::optional<std::string>(value, "role_description");
    node.subrole = Json::optional<std::string>(value, "subrole");
    node.isEnabled = Json::optional<bool>(value, "is_enabled");
    node.isFocused = Json::optional<bool>(value, "is_focused");
    node.isSelected = Json::optional<bool>(value, "is_selected");
    node.isExpanded = Json::optional<bool>(value, "is_expanded");
    node.isPassword = Json::optional<bool>(value, "is_password");
    node.isKeyboardFocusable = Json::optional<bool>(value, "is_keyboard_focusable");
    return node;
}

}  // namespace semantic
