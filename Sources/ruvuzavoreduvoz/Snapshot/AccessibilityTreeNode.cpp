#include "ruvuzavoreduvoz/Snapshot/AccessibilityTreeNode.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <bit>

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

namespace {

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool sameBits(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

bool sameBits(const NodeBounds& a, const NodeBounds& b) {
    return sameBits(a.left, b.left) && sameBits(a.top, b.top) && sameBits(a.width, b.width) &&
           sameBits(a.height, b.height);
}

bool sameBits(const std::optional<NodeBounds>& a, const std::optional<NodeBounds>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || sameBits(*a, *b);
}

bool sameBits(const std::optional<std::vector<LineSpan>>& a, const std::optional<std::vector<LineSpan>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const LineSpan& x, const LineSpan& y) {
        return x.charStart == y.charStart && x.charCount == y.charCount && sameBits(x.bounds, y.bounds);
    });
}

// Every field is named below; a field added to the node must be added there too.
static_assert(sizeof(AccessibilityTreeNode) == 704, "a field was added to AccessibilityTreeNode: compare it in identical()");

}  // namespace

bool AccessibilityTreeNode::identical(const AccessibilityTreeNode& o) const {
    return role == o.role && text == o.text && depth == o.depth && sameBits(bounds, o.bounds) &&
           onScreen == o.onScreen && offscreenGeometry == o.offscreenGeometry && subrole == o.subrole &&
           title == o.title && description == o.description && value == o.value && identifier == o.identifier &&
           domIdentifier == o.domIdentifier && domClasses == o.domClasses && isFocused == o.isFocused &&
           isSelected == o.isSelected && sameBits(numericValue, o.numericValue) && sameBits(minValue, o.minValue) &&
           sameBits(maxValue, o.maxValue) && valueDescription == o.valueDescription && isEditable == o.isEditable &&
           isMultiline == o.isMultiline && sameBits(lines, o.lines) && url == o.url && placeholder == o.placeholder &&
           helpText == o.helpText && roleDescription == o.roleDescription && className == o.className &&
           isEnabled == o.isEnabled && isExpanded == o.isExpanded && isPassword == o.isPassword &&
           isKeyboardFocusable == o.isKeyboardFocusable;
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

namespace {

// Keys in ascending order, for both paths.
template <class Members>
void writeMembers(const AccessibilityTreeNode& n, Members& o) {
    o.setOptional("automation_id", n.identifier);
    o.setOptional("bounds", n.bounds);
    o.setOptional("class_name", n.className);
    o.set("depth", n.depth);
    o.setOptional("help_text", n.helpText);
    o.set("is_editable", n.isEditable);
    o.setOptional("is_enabled", n.isEnabled);
    o.setOptional("is_expanded", n.isExpanded);
    o.setOptional("is_focused", n.isFocused);
    o.setOptional("is_keyboard_focusable", n.isKeyboardFocusable);
    o.set("is_multiline", n.isMultiline);
    o.setOptional("is_password", n.isPassword);
    o.setOptional("is_selected", n.isSelected);
    o.setOptional("lines", n.lines);
    o.setOptional("max_value", n.maxValue);
    o.setOptional("min_value", n.minValue);
    o.setOptional("numeric_value", n.numericValue);
    o.set("offscreen_geometry", n.offscreenGeometry);
    o.setOptional("on_screen", n.onScreen);
    o.setOptional("placeholder", n.placeholder);
    o.set("role", n.role);
    o.setOptional("role_description", n.roleDescription);
    o.setOptional("semantic_description", n.description);
    o.set("semantic_dom_classes", n.domClasses);
    o.setOptional("semantic_dom_identifier", n.domIdentifier);
    o.setOptional("subrole", n.subrole);
    o.set("text", n.text);
    o.setOptional("title", n.title);
    o.setOptional("url", n.url);
    o.setOptional("value", n.value);
    o.setOptional("value_description", n.valueDescription);
}

template <class Members>
AccessibilityTreeNode readNodeMembers(Members& o) {
    AccessibilityTreeNode node;
    node.identifier = o.template optional<std::string>("automation_id");
    node.bounds = o.template optional<NodeBounds>("bounds");
    node.className = o.template optional<std::string>("class_name");
    node.depth = o.template required<std::uint8_t>("depth");
    node.helpText = o.template optional<std::string>("help_text");
    node.isEditable = o.template required<bool>("is_editable");
    node.isEnabled = o.template optional<bool>("is_enabled");
    node.isExpanded = o.template optional<bool>("is_expanded");
    node.isFocused = o.template optional<bool>("is_focused");
    node.isKeyboardFocusable = o.template optional<bool>("is_keyboard_focusable");
    node.isMultiline = o.template required<bool>("is_multiline");
    node.isPassword = o.template optional<bool>("is_password");
    node.isSelected = o.template optional<bool>("is_selected");
    node.lines = o.template optional<std::vector<LineSpan>>("lines");
    node.maxValue = o.template optional<double>("max_value");
    node.minValue = o.template optional<double>("min_value");
    node.numericValue = o.template optional<double>("numeric_value");
    node.offscreenGeometry = o.template required<bool>("offscreen_geometry");
    node.onScreen = o.template optional<bool>("on_screen");
    node.placeholder = o.template optional<std::string>("placeholder");
    node.role = o.template required<std::string>("role");
    node.roleDescription = o.template optional<std::string>("role_description");
    node.description = o.template optional<std::string>("semantic_description");
    node.domClasses = o.template required<std::vector<std::string>>("semantic_dom_classes");
    node.domIdentifier = o.template optional<std::string>("semantic_dom_identifier");
    node.subrole = o.template optional<std::string>("subrole");
    node.text = o.template required<std::string>("text");
    node.title = o.template optional<std::string>("title");
    node.url = o.template optional<std::string>("url");
    node.value = o.template optional<std::string>("value");
    node.valueDescription = o.template optional<std::string>("value_description");

    if (node.lines && !node.lines->empty()) {
        const std::uint64_t scalars = Platform::Text::scalarCount(node.text);
        std::erase_if(*node.lines, [scalars](const LineSpan& line) { return !line.fitsWithin(scalars); });
    }
    return node;
}

}  // namespace

nlohmann::json AccessibilityTreeNode::toJson() const {
    Json::ObjectBuilder members;
    writeMembers(*this, members);
    return members.take();
}

AccessibilityTreeNode AccessibilityTreeNode::fromJson(const nlohmann::json& object) {
    Json::ObjectReader members(object);
    return readNodeMembers(members);
}

void AccessibilityTreeNode::writeJson(Json::Writer& writer) const {
    writer.startObject();
    writeMembers(*this, writer);
    writer.endObject();
}

AccessibilityTreeNode AccessibilityTreeNode::readJson(Json::Reader& reader) {
    auto members = reader.object();
    return readNodeMembers(members);
}

}  // namespace ruvuzavoreduvoz
