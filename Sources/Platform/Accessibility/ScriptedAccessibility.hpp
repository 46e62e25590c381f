#pragma once

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "Platform/Foundation/Listeners.hpp"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// An accessibility service that answers from trees given by a test or a developer mode: built in
// code or read from a JSON fixture. It can make reads of chosen elements fail, hold every read at a
// gate until the test lets it go (to simulate a slow application), and logs every call.
//
// The JSON form:
//
//   {"trusted": true,
//    "applications": [{"pid": 501, "name": "Editor", "focusedWindow": "main",
//                      "windows": [NODE, ...]}]}
//
//   NODE = {"id": "main", "attributes": {"AXRole": "AXWindow", "AXTitle": "Notes", ...},
//           "children": [NODE, ...], "lines": [{"start": 0, "bounds": RECT}, ...],
//           "writable": ["AXManualAccessibility"], "failing": false}
//
// Attribute values: a text, a bool, an integer, a double; {"x", "y"} a point; {"width", "height"} a
// size; {"x", "y", "width", "height"} a rectangle; {"location", "length"} a range; {"url": text} an
// address; an array of texts a class list. "AXChildren", "AXParent", "AXWindows" and
// "AXFocusedWindow" follow from the tree. "lines" answer "AXLineForIndex" (the last line starting at
// or before the UTF-16 index, within the length of the element's "AXValue") and "AXBoundsForRange"
// (the union of the bounds of the lines the range touches). Ids are unique texts; elements without
// one get "/n<k>".
class ScriptedAccessibility final : public Accessibility {
public:
    using Attributes = std::map<std::string, AccessibilityValue, std::less<>>;

    struct Line {
        std::int64_t start = 0;  // UTF-16 offset
        AccessibilityRect bounds;
    };

    // One call, as logged: the operation ("application", "value", "values", "parameterizedValue",
    // "setValue", "setMessagingTimeout", "isTrusted", "requestTrust"), the element's id (empty when
    // none) and the attribute names (joined with "," for a batch).
    struct Call {
        std::string operation;
        std::string element;
        std::string attributes;
        bool operator==(const Call&) const = default;
    };

    ScriptedAccessibility();
    ~ScriptedAccessibility() override;

    // Reads a fixture; throws Platform::DecodingError for a malformed one.
    static std::unique_ptr<ScriptedAccessibility> fromJson(const nlohmann::json& json);
    static std::unique_ptr<ScriptedAccessibility> fromJsonText(std::string_view text);

    // ----- building -----

    AccessibilityElement addApplication(std::int32_t pid, std::string name);
    // Adds an element as the last child of `parent` (a window when `parent` is an application).
    AccessibilityElement addElement(const AccessibilityElement& parent, Attributes attributes, std::string id = {});
    // Sets or, with no value, removes one attribute.
    void set(const AccessibilityElement& element, std::string_view attribute, AccessibilityReading value);
    void setFocusedWindow(const AccessibilityElement& application, std::optional<AccessibilityElement> window);
    // Whether the application tells of its changes: then changeMark() answers for it, with a count
    // of the changes made to any tree (set, setFocusedWindow, addElement, remove; not setFailing,
    // as a busy application tells nothing).
    void tellChanges(const AccessibilityElement& application, bool telling);
    // Whether it also tells of the changes of its elements: then contentMark() answers for it too,
    // with the same count, while changeMark() does.
    void tellContentChanges(const AccessibilityElement& application, bool telling);
    // Sets one attribute without telling: no mark moves (as for a window moved on the desktop).
    void setQuietly(const AccessibilityElement& element, std::string_view attribute, AccessibilityReading value);
    void setLines(const AccessibilityElement& element, std::vector<Line> lines);
    void allowWrite(const AccessibilityElement& element, std::string_view attribute);
    // Makes every read of `element` fail (as for an element that is gone) or work again.
    void setFailing(const AccessibilityElement& element, bool failing);
    // Removes the element and everything below it.
    void remove(const AccessibilityElement& element);
    void setTrusted(bool trusted);
    // The element with fixture id `id`.
    std::optional<AccessibilityElement> element(std::string_view id) const;

    // ----- the gate -----

    // While held, every read waits at the gate until it is released.
    void holdReads();
    void releaseReads();
    // Waits until `count` reads wait at the gate.
    void waitForHeldReads(std::size_t count);

    // ----- the log -----

    std::vector<Call> calls() const;
    void clearCalls();

    // ----- Accessibility -----

    bool isTrusted() override;
    void requestTrust() override;
    std::optional<AccessibilityElement> application(std::int32_t pid) override;
    AccessibilityReading value(const AccessibilityElement& element, std::string_view attribute) override;
    std::optional<std::vector<AccessibilityReading>> values(const AccessibilityElement& element,
                                                            std::span<const std::string_view> attributes) override;
    AccessibilityReading parameterizedValue(const AccessibilityElement& element, std::string_view attribute,
                                            const AccessibilityValue& parameter) override;
    bool setValue(const AccessibilityElement& element, std::string_view attribute,
                  const AccessibilityValue& value) override;
    void setMessagingTimeout(const AccessibilityElement& element, double seconds) override;
    std::optional<std::uint64_t> changeMark(std::int32_t pid) override;
    std::optional<std::uint64_t> contentMark(std::int32_t pid) override;
    // Answers with changeMark(): an application that tells of its changes tells of every change
    // made with set(), and none made with setQuietly().
    std::optional<std::uint64_t> contentMarkExceptBounds(std::int32_t pid) override;
    // Called after every change that moves the count, and every change of trust.
    std::uint64_t addChangeListener(std::function<void()> listener) override;
    void removeChangeListener(std::uint64_t token) override;

private:
    struct Node;

    Node* find(const std::string& id);
    const Node* find(const std::string& id) const;
    void log(std::string operation, const AccessibilityElement* element, std::string attributes);
    void passGate(std::unique_lock<std::mutex>& lock);
    AccessibilityReading attribute(const Node& node, std::string_view name) const;
    void addNode(const nlohmann::json& json, const std::string& parent, std::int32_t pid, bool window);

    mutable std::mutex mutex_;
    std::condition_variable gate_;
    bool held_ = false;
    std::size_t waiting_ = 0;
    bool trusted_ = true;
    std::size_t nextId_ = 0;
    std::map<std::string, std::unique_ptr<Node>, std::less<>> nodes_;  // by id
    std::map<std::int32_t, std::string> applications_;                 // pid -> id
    std::vector<Call> calls_;
    std::uint64_t changes_ = 0;
    Listeners listeners_;
};

}  // namespace Platform
