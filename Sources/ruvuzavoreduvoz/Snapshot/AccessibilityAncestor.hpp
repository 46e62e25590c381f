#pragma once

#include <optional>
#include <string>

namespace ruvuzavoreduvoz {

// One element on the chain of ancestors of the focused element.
struct AccessibilityAncestor {
    std::string role;
    std::optional<std::string> title;
    std::optional<std::string> description;
};

}  // namespace ruvuzavoreduvoz
