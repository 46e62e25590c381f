#include "ruvuzavoreduvoz/Walk/MacTraversal.hpp"

#include "Platform/Foundation/Text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace ruvuzavoreduvoz {
namespace {

constexpr std::array<std::string_view, 9> editorFamily{
    "code", "cursor", "windsurf", "antigravity", "vscodium", "positron", "void", "aide", "trae"};

// The hints an editor appends to its terminal's label ("zsh Use ⌥F1 for help").
constexpr std::array<std::string_view, 3> helpMarkers{" Use \u2325", " Use \u2318", " Use ^"};

constexpr std::size_t maxAncestors = 60;
constexpr std::size_t minWebAreaIndex = 20;
constexpr std::size_t minListDistance = 19;
constexpr std::size_t maxShellNameBytes = 40;

// The offset of the earliest help marker in `text`, or npos.
std::size_t firstHelpMarker(std::string_view text) {
    std::size_t first = std::string_view::npos;
    for (std::string_view marker : helpMarkers) first = std::min(first, text.find(marker));
    return first;
}

bool isNumberCharacter(char32_t scalar) {
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

MacTraversal::MacTraversal(std::string_view appName, std::span<const AccessibilityAncestor> focusedAncestors)
    : isEditor(isVSCodeLike(appName)) {
    if (isEditor) terminalTitle = focusedTerminal(focusedAncestors);
}

bool MacTraversal::isVSCodeLike(std::string_view appName) {
    const std::string name = Platform::Text::lowercased(appName);
    const std::string_view view = name;
    return std::any_of(editorFamily.begin(), editorFamily.end(), [&](std::string_view member) {
        return view == member ||
               (view.size() > member.size() && view.starts_with(member) && view[member.size()] == ' ');
    });
}

std::int64_t MacTraversal::maxDepth(std::int64_t configured) const {
    return isEditor ? std::max<std::int64_t>(configured, 40) : configured;
}

std::optional<std::string> MacTraversal::focusedTerminal(std::span<const AccessibilityAncestor> ancestors) {
    std::optional<std::string> name;
    std::optional<std::size_t> lastList;
    const std::size_t count = std::min(ancestors.size(), maxAncestors);
    for (std::size_t i = 0; i < count; ++i) {
        const AccessibilityAncestor& ancestor = ancestors[i];
        if (!name && ancestor.description) name = terminalName(*ancestor.description);
        if (!name && ancestor.title) name = terminalName(*ancestor.title);
        if (ancestor.role == "AXList") lastList = i;
        if (ancestor.role == "AXWebArea") {
            if (i < minWebAreaIndex) return std::nullopt;
            if (name) return name;
            if (lastList && i - *lastList > minListDistance) return std::string("Terminal");
            return std::nullopt;
        }
        if (ancestor.role == "AXWindow") return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> MacTraversal::terminalName(std::string_view label) {
    using Platform::Text::trim;
    const std::string_view text = trim(label);

    constexpr std::string_view prefix = "Terminal ";
    if (text.starts_with(prefix)) {
        std::size_t offset = prefix.size();
        while (offset < text.size()) {
            std::size_t next = offset;
            if (!isNumberCharacter(Platform::Text::nextScalar(text, next))) break;
            offset = next;
        }
        const std::string_view number = text.substr(prefix.size(), offset - prefix.size());
        if (number.empty()) return std::nullopt;
        const std::string_view rest = text.substr(offset);
        if (rest.empty()) return std::string(prefix) + std::string(number);
        if (rest.front() != ',') return std::nullopt;
        std::string_view shell = rest.substr(1);
        shell = trim(shell.substr(0, firstHelpMarker(shell)));
        if (shell.empty()) return std::string(prefix) + std::string(number);
        return "Terminal - " + std::string(shell);
    }

    const std::size_t marker = firstHelpMarker(text);
    if (marker == std::string_view::npos) return std::nullopt;
    const std::string_view shell = trim(text.substr(0, marker));
    if (shell.empty() || shell.find(' ') != std::string_view::npos || shell == "Terminal" ||
        shell.size() > maxShellNameBytes)
        return std::nullopt;
    return "Terminal - " + std::string(shell);
}

}  // namespace ruvuzavoreduvoz
