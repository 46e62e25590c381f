#include "Platform/Accessibility/ScriptedAccessibility.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace Platform {
namespace {

std::string ownerOf(std::int32_t pid) { return "scripted:" + std::to_string(pid); }

std::int64_t utf16Length(std::string_view text) {
    std::int64_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto entry = object.find(key);
    return entry == object.end() || entry->is_null() ? nullptr : &*entry;
}

// Runs `body`, putting `outer` in front of the path of a decoding error it throws.
template <class Body>
void within(const CodingPath& outer, Body&& body) {
    try {
        body();
    } catch (const DecodingError& error) {
        throw error.within(outer);
    }
}

[[noreturn]] void refuse(DecodingError::Kind kind, const CodingPath& path, std::string description) {
    throw DecodingError(kind, path, std::move(description));
}

double numberField(const nlohmann::json& object, const char* key, const CodingPath& path) {
    const auto* value = member(object, key);
    if (!value) refuse(DecodingError::Kind::keyNotFound, CodingPath(key).within(path), "missing");
    if (!value->is_number()) refuse(DecodingError::Kind::typeMismatch, CodingPath(key).within(path), "not a number");
    return value->get<double>();
}

AccessibilityValue decodeValue(const nlohmann::json& json, const CodingPath& path) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number_integer()) return json.get<std::int64_t>();
    if (json.is_number()) return json.get<double>();
    if (json.is_string()) return json.get<std::string>();
    if (json.is_array()) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < json.size(); ++i) {
            if (!json[i].is_string())
                refuse(DecodingError::Kind::typeMismatch, CodingPath::index(i).within(path), "not a text");
            texts.push_back(json[i].get<std::string>());
        }
        return texts;
    }
    if (json.is_object()) {
        if (json.contains("url")) {
            const auto& url = json["url"];
            if (!url.is_string()) refuse(DecodingError::Kind::typeMismatch, CodingPath("url").within(path), "not a text");
            return AccessibilityUrl{url.get<std::string>()};
        }
        if (json.contains("location"))
            return AccessibilityRange{static_cast<std::int64_t>(numberField(json, "location", path)),
                                      static_cast<std::int64_t>(numberField(json, "length", path))};
        if (json.contains("width") && json.contains("x"))
            return AccessibilityRect{numberField(json, "x", path), numberField(json, "y", path),
                                     numberField(json, "width", path), numberField(json, "height", path)};
        if (json.contains("width"))
            return AccessibilitySize{numberField(json, "width", path), numberField(json, "height", path)};
        if (json.contains("x")) return AccessibilityPoint{numberField(json, "x", path), numberField(json, "y", path)};
    }
    refuse(DecodingError::Kind::typeMismatch, path, "not an attribute value");
}

}  // namespace

struct ScriptedAccessibility::Node {
    std::string id;
    std::int32_t pid = 0;
    bool application = false;
    std::string name;  // an application's
    std::string parent;
    std::vector<std::string> children;
    Attributes attributes;
    std::vector<Line> lines;
    std::set<std::string, std::less<>> writable;
    bool failing = false;
    std::optional<std::string> focusedWindow;  // an application's
    bool tellsChanges = false;                 // an application's
    bool tellsContentChanges = false;          // an application's

    AccessibilityElement element() const { return AccessibilityElement(ownerOf(pid), id); }
};

ScriptedAccessibility::ScriptedAccessibility() = default;
ScriptedAccessibility::~ScriptedAccessibility() = default;

// ----- building -----

AccessibilityElement ScriptedAccessibility::addApplication(std::int32_t pid, std::string name) {
    std::lock_guard lock(mutex_);
    auto node = std::make_unique<Node>();
    node->id = "/app" + std::to_string(pid);
    node->pid = pid;
    node->application = true;
    node->name = std::move(name);
    AccessibilityElement element = node->element();
    applications_[pid] = node->id;
    nodes_[node->id] = std::move(node);
    return element;
}

AccessibilityElement ScriptedAccessibility::addElement(const AccessibilityElement& parent, Attributes attributes,
                                                       std::string id) {
    std::unique_lock lock(mutex_);
    Node* owner = find(parent.path());
    if (!owner) throw std::invalid_argument("ScriptedAccessibility: no element " + parent.path());
    if (id.empty()) id = "/n" + std::to_string(nextId_++);
    if (nodes_.contains(id)) throw std::invalid_argument("ScriptedAccessibility: the id " + id + " is taken");
    auto node = std::make_unique<Node>();
    node->id = id;
    node->pid = owner->pid;
    node->parent = owner->id;
    node->attributes = std::move(attributes);
    owner->children.push_back(id);
    AccessibilityElement element = node->element();
    nodes_[id] = std::move(node);
    ++changes_;
    lock.unlock();
    listeners_.call();
    return element;
}

void ScriptedAccessibility::set(const AccessibilityElement& element, std::string_view attribute,
                                AccessibilityReading value) {
    setQuietly(element, attribute, std::move(value));
    {
        std::lock_guard lock(mutex_);
        ++changes_;
    }
    listeners_.call();
}

void ScriptedAccessibility::setQuietly(const AccessibilityElement& element, std::string_view attribute,
                                       AccessibilityReading value) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element.path())) {
        if (value) node->attributes.insert_or_assign(std::string(attribute), std::move(*value));
        else if (auto entry = node->attributes.find(attribute); entry != node->attributes.end())
            node->attributes.erase(entry);
    }
}

void ScriptedAccessibility::setFocusedWindow(const AccessibilityElement& application,
                                             std::optional<AccessibilityElement> window) {
    {
        std::lock_guard lock(mutex_);
        if (Node* node = find(application.path()))
            node->focusedWindow = window ? std::optional<std::string>(window->path()) : std::nullopt;
        ++changes_;
    }
    listeners_.call();
}

void ScriptedAccessibility::tellChanges(const AccessibilityElement& application, bool telling) {
    {
        std::lock_guard lock(mutex_);
        if (Node* node = find(application.path())) node->tellsChanges = telling;
    }
    listeners_.call();
}

void ScriptedAccessibility::tellContentChanges(const AccessibilityElement& application, bool telling) {
    {
        std::lock_guard lock(mutex_);
        if (Node* node = find(application.path())) node->tellsContentChanges = telling;
    }
    listeners_.call();
}

void ScriptedAccessibility::setLines(const AccessibilityElement& element, std::vector<Line> lines) {
    std::lock_guard lock(mutex_);
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.start < b.start; });
    if (Node* node = find(element.path())) node->lines = std::move(lines);
}

void ScriptedAccessibility::allowWrite(const AccessibilityElement& element, std::string_view attribute) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element.path())) node->writable.emplace(attribute);
}

void ScriptedAccessibility::setFailing(const AccessibilityElement& element, bool failing) {
    std::lock_guard lock(mutex_);
    if (Node* node = find(element.path())) node->failing = failing;
}

void ScriptedAccessibility::remove(const AccessibilityElement& element) {
    std::unique_lock lock(mutex_);
    Node* node = find(element.path());
    if (!node) return;
    if (Node* parent = find(node->parent)) std::erase(parent->children, node->id);
    std::vector<std::string> doomed{node->id};
    for (std::size_t i = 0; i < doomed.size(); ++i)
        if (const Node* next = find(doomed[i])) doomed.insert(doomed.end(), next->children.begin(), next->children.end());
    for (const std::string& id : doomed) nodes_.erase(id);
    std::erase_if(applications_, [&](const auto& entry) { return !nodes_.contains(entry.second); });
    ++changes_;
    lock.unlock();
    listeners_.call();
}

void ScriptedAccessibility::setTrusted(bool trusted) {
    {
        std::lock_guard lock(mutex_);
        trusted_ = trusted;
    }
    listeners_.call();
}

std::optional<AccessibilityElement> ScriptedAccessibility::element(std::string_view id) const {
    std::lock_guard lock(mutex_);
    if (const Node* node = find(std::string(id))) return node->element();
    return std::nullopt;
}

// ----- the gate and the log -----

void ScriptedAccessibility::holdReads() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void ScriptedAccessibility::releaseReads() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    gate_.notify_all();
}

void ScriptedAccessibility::waitForHeldReads(std::size_t count) {
    std::unique_lock lock(mutex_);
    gate_.wait(lock, [&] { return waiting_ >= count; });
}

void ScriptedAccessibility::passGate(std::unique_lock<std::mutex>& lock) {
    if (!held_) return;
    ++waiting_;
    gate_.notify_all();
    gate_.wait(lock, [&] { return !held_; });
    --waiting_;
}

std::vector<ScriptedAccessibility::Call> ScriptedAccessibility::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void ScriptedAccessibility::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void ScriptedAccessibility::log(std::string operation, const AccessibilityElement* element, std::string attributes) {
    calls_.push_back(Call{std::move(operation), element ? element->path() : std::string(), std::move(attributes)});
}

ScriptedAccessibility::Node* ScriptedAccessibility::find(const std::string& id) {
    auto entry = nodes_.find(id);
    return entry == nodes_.end() ? nullptr : entry->second.get();
}

const ScriptedAccessibility::Node* ScriptedAccessibility::find(const std::string& id) const {
    auto entry = nodes_.find(id);
    return entry == nodes_.end() ? nullptr : entry->second.get();
}

// ----- Accessibility -----

bool ScriptedAccessibility::isTrusted() {
    std::lock_guard lock(mutex_);
    log("isTrusted", nullptr, {});
    return trusted_;
}

void ScriptedAccessibility::requestTrust() {
    std::lock_guard lock(mutex_);
    log("requestTrust", nullptr, {});
}

std::optional<AccessibilityElement> ScriptedAccessibility::application(std::int32_t pid) {
    std::unique_lock lock(mutex_);
    log("application", nullptr, std::to_string(pid));
    passGate(lock);
    const auto entry = applications_.find(pid);
    if (entry == applications_.end()) return std::nullopt;
    return find(entry->second)->element();
}

AccessibilityReading ScriptedAccessibility::attribute(const Node& node, std::string_view name) const {
    const auto elements = [&](const std::vector<std::string>& ids) {
        std::vector<AccessibilityElement> list;
        for (const std::string& id : ids)
            if (const Node* child = find(id)) list.push_back(child->element());
        return list;
    };
    if (name == AccessibilityAttribute::children) return elements(node.children);
    if (name == AccessibilityAttribute::parent) {
        if (const Node* parent = find(node.parent)) return parent->element();
        return std::nullopt;
    }
    if (node.application) {
        if (name == AccessibilityAttribute::windows) return elements(node.children);
        if (name == AccessibilityAttribute::focusedWindow) {
            if (const Node* window = node.focusedWindow ? find(*node.focusedWindow) : nullptr) return window->element();
            return std::nullopt;
        }
    }
    if (auto entry = node.attributes.find(name); entry != node.attributes.end()) return entry->second;
    if (node.application && name == AccessibilityAttribute::role) return std::string("AXApplication");
    if (node.application && name == AccessibilityAttribute::title) return node.name;
    return std::nullopt;
}

AccessibilityReading ScriptedAccessibility::value(const AccessibilityElement& element, std::string_view name) {
    std::unique_lock lock(mutex_);
    log("value", &element, std::string(name));
    passGate(lock);
    const Node* node = find(element.path());
    if (!node || node->failing || element.owner() != ownerOf(node->pid)) return std::nullopt;
    return attribute(*node, name);
}

std::optional<std::vector<AccessibilityReading>> ScriptedAccessibility::values(
    const AccessibilityElement& element, std::span<const std::string_view> names) {
    std::unique_lock lock(mutex_);
    std::string joined;
    for (std::string_view name : names) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    log("values", &element, std::move(joined));
    passGate(lock);
    const Node* node = find(element.path());
    if (!node || node->failing || element.owner() != ownerOf(node->pid)) return std::nullopt;
    std::vector<AccessibilityReading> readings;
    for (std::string_view name : names) readings.push_back(attribute(*node, name));
    return readings;
}

AccessibilityReading ScriptedAccessibility::parameterizedValue(const AccessibilityElement& element,
                                                               std::string_view name,
                                                               const AccessibilityValue& parameter) {
    std::unique_lock lock(mutex_);
    log("parameterizedValue", &element, std::string(name));
    passGate(lock);
    const Node* node = find(element.path());
    if (!node || node->failing || node->lines.empty()) return std::nullopt;
    std::int64_t length = 0;
    if (auto entry = node->attributes.find(AccessibilityAttribute::value); entry != node->attributes.end())
        if (const auto* text = std::get_if<std::string>(&entry->second)) length = utf16Length(*text);
    const auto lineOf = [&](std::int64_t index) {
        std::size_t line = 0;
        while (line + 1 < node->lines.size() && node->lines[line + 1].start <= index) ++line;
        return line;
    };

    if (name == AccessibilityAttribute::lineForIndex) {
        std::optional<std::int64_t> index;
        if (const auto* integer = std::get_if<std::int64_t>(&parameter)) index = *integer;
        if (const auto* real = std::get_if<double>(&parameter); real && std::isfinite(*real))
            index = static_cast<std::int64_t>(*real);
        if (!index || *index < 0 || *index >= length) return std::nullopt;
        return static_cast<std::int64_t>(lineOf(*index));
    }
    if (name == AccessibilityAttribute::boundsForRange) {
        const auto* range = std::get_if<AccessibilityRange>(&parameter);
        if (!range || range->location < 0 || range->length < 0 || range->location + range->length > length)
            return std::nullopt;
        const std::size_t first = lineOf(range->location);
        const std::size_t last = lineOf(std::max(range->location, range->location + range->length - 1));
        AccessibilityRect box = node->lines[first].bounds;
        for (std::size_t line = first + 1; line <= last; ++line) {
            const AccessibilityRect& next = node->lines[line].bounds;
            const double right = std::max(box.x + box.width, next.x + next.width);
            const double bottom = std::max(box.y + box.height, next.y + next.height);
            box.x = std::min(box.x, next.x);
            box.y = std::min(box.y, next.y);
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        return box;
    }
    return std::nullopt;
}

bool ScriptedAccessibility::setValue(const AccessibilityElement& element, std::string_view name,
                                     const AccessibilityValue& value) {
    std::unique_lock lock(mutex_);
    log("setValue", &element, std::string(name));
    passGate(lock);
    Node* node = find(element.path());
    if (!node || node->failing || !node->writable.contains(name)) return false;
    node->attributes.insert_or_assign(std::string(name), value);
    return true;
}

void ScriptedAccessibility::setMessagingTimeout(const AccessibilityElement& element, double seconds) {
    std::lock_guard lock(mutex_);
    log("setMessagingTimeout", &element, {});
    if (std::isfinite(seconds) && seconds > 0) element.setMessagingTimeout(seconds);
}

std::optional<std::uint64_t> ScriptedAccessibility::changeMark(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    const auto application = applications_.find(pid);
    if (application == applications_.end()) return std::nullopt;
    const Node* node = find(application->second);
    if (!node || !node->tellsChanges) return std::nullopt;
    return changes_;
}

std::uint64_t ScriptedAccessibility::addChangeListener(std::function<void()> listener) {
    return listeners_.add(std::move(listener));
}

void ScriptedAccessibility::removeChangeListener(std::uint64_t token) { listeners_.remove(token); }

std::optional<std::uint64_t> ScriptedAccessibility::contentMark(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    const auto application = applications_.find(pid);
    if (application == applications_.end()) return std::nullopt;
    const Node* node = find(application->second);
    if (!node || !node->tellsChanges || !node->tellsContentChanges) return std::nullopt;
    return changes_;
}

std::optional<std::uint64_t> ScriptedAccessibility::contentMarkExceptBounds(std::int32_t pid) { return changeMark(pid); }

// ----- fixtures -----

std::unique_ptr<ScriptedAccessibility> ScriptedAccessibility::fromJsonText(std::string_view text) {
    return fromJson(Json::parse(text));
}

std::unique_ptr<ScriptedAccessibility> ScriptedAccessibility::fromJson(const nlohmann::json& json) {
    auto scripted = std::make_unique<ScriptedAccessibility>();
    if (!json.is_object()) refuse(DecodingError::Kind::typeMismatch, {}, "not an object");
    if (const auto* trusted = member(json, "trusted")) {
        if (!trusted->is_boolean()) refuse(DecodingError::Kind::typeMismatch, CodingPath("trusted"), "not a bool");
        scripted->trusted_ = trusted->get<bool>();
    }
    const auto* applications = member(json, "applications");
    if (!applications) refuse(DecodingError::Kind::keyNotFound, CodingPath("applications"), "missing");
    if (!applications->is_array())
        refuse(DecodingError::Kind::typeMismatch, CodingPath("applications"), "not an array");
    for (std::size_t i = 0; i < applications->size(); ++i) {
        const CodingPath path = CodingPath::index(i).within(CodingPath("applications"));
        const nlohmann::json& entry = (*applications)[i];
        if (!entry.is_object()) refuse(DecodingError::Kind::typeMismatch, path, "not an object");
        const auto* pid = member(entry, "pid");
        if (!pid || !pid->is_number_integer())
            refuse(DecodingError::Kind::typeMismatch, CodingPath("pid").within(path), "not an integer");
        const auto* name = member(entry, "name");
        const AccessibilityElement application = scripted->addApplication(
            pid->get<std::int32_t>(), name && name->is_string() ? name->get<std::string>() : std::string());
        if (const auto* windows = member(entry, "windows")) {
            if (!windows->is_array())
                refuse(DecodingError::Kind::typeMismatch, CodingPath("windows").within(path), "not an array");
            for (std::size_t w = 0; w < windows->size(); ++w)
                within(CodingPath::index(w).within(CodingPath("windows")).within(path), [&] {
                    scripted->addNode((*windows)[w], application.path(), pid->get<std::int32_t>(), true);
                });
        }
        if (const auto* focused = member(entry, "focusedWindow")) {
            if (!focused->is_string())
                refuse(DecodingError::Kind::typeMismatch, CodingPath("focusedWindow").within(path), "not a text");
            const auto window = scripted->element(focused->get<std::string>());
            if (!window)
                refuse(DecodingError::Kind::dataCorrupted, CodingPath("focusedWindow").within(path), "no such window");
            scripted->setFocusedWindow(application, window);
        }
    }
    return scripted;
}

void ScriptedAccessibility::addNode(const nlohmann::json& json, const std::string& parent, std::int32_t pid,
                                    bool window) {
    if (!json.is_object()) refuse(DecodingError::Kind::typeMismatch, {}, "not an object");
    Attributes attributes;
    if (const auto* given = member(json, "attributes")) {
        if (!given->is_object()) refuse(DecodingError::Kind::typeMismatch, CodingPath("attributes"), "not an object");
        for (const auto& [key, value] : given->items())
            attributes.insert_or_assign(key, decodeValue(value, CodingPath(key).within(CodingPath("attributes"))));
    }
    if (window && !attributes.contains(AccessibilityAttribute::role))
        attributes.emplace(std::string(AccessibilityAttribute::role), std::string("AXWindow"));
    std::string id;
    if (const auto* given = member(json, "id")) {
        if (!given->is_string()) refuse(DecodingError::Kind::typeMismatch, CodingPath("id"), "not a text");
        id = given->get<std::string>();
        if (id.empty() || element(id)) refuse(DecodingError::Kind::dataCorrupted, CodingPath("id"), "empty or taken");
    }
    const AccessibilityElement element = addElement(AccessibilityElement(ownerOf(pid), parent), std::move(attributes), id);

    if (const auto* lines = member(json, "lines")) {
        if (!lines->is_array()) refuse(DecodingError::Kind::typeMismatch, CodingPath("lines"), "not an array");
        std::vector<Line> table;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            const CodingPath path = CodingPath::index(i).within(CodingPath("lines"));
            const nlohmann::json& line = (*lines)[i];
            if (!line.is_object() || !member(line, "bounds"))
                refuse(DecodingError::Kind::typeMismatch, path, "not a line");
            const AccessibilityValue bounds = decodeValue(line["bounds"], CodingPath("bounds").within(path));
            if (!std::holds_alternative<AccessibilityRect>(bounds))
                refuse(DecodingError::Kind::typeMismatch, CodingPath("bounds").within(path), "not a rectangle");
            table.push_back(Line{static_cast<std::int64_t>(numberField(line, "start", path)),
                                 std::get<AccessibilityRect>(bounds)});
        }
        setLines(element, std::move(table));
    }
    if (const auto* writable = member(json, "writable")) {
        if (!writable->is_array()) refuse(DecodingError::Kind::typeMismatch, CodingPath("writable"), "not an array");
        for (const auto& name : *writable)
            if (name.is_string()) allowWrite(element, name.get<std::string>());
    }
    if (const auto* failing = member(json, "failing"); failing && failing->is_boolean())
        setFailing(element, failing->get<bool>());
    if (const auto* children = member(json, "children")) {
        if (!children->is_array()) refuse(DecodingError::Kind::typeMismatch, CodingPath("children"), "not an array");
        for (std::size_t i = 0; i < children->size(); ++i)
            within(CodingPath::index(i).within(CodingPath("children")),
                         [&] { addNode((*children)[i], element.path(), pid, false); });
    }
}

}  // namespace Platform
