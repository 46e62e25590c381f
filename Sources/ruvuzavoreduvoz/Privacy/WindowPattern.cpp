#include "ruvuzavoreduvoz/Privacy/WindowPattern.hpp"

#include "Platform/Foundation/Text.hpp"

namespace ruvuzavoreduvoz {

namespace Text = Platform::Text;

namespace {

constexpr std::string_view separator = "::";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

std::optional<WindowPattern> WindowPattern::parse(std::string_view text) {
    std::string lowered = Text::lowercased(Text::trim(text));
    if (lowered.empty()) return std::nullopt;
    std::string_view whole = lowered;
    std::size_t at = whole.find(separator);
    if (at == std::string_view::npos) return WindowPattern{std::nullopt, lowered};
    std::string_view left = Text::trim(whole.substr(0, at));
    std::string_view right = Text::trim(whole.substr(at + separator.size()));
    if (!left.empty()) return WindowPattern{std::string(left), std::string(right)};
    if (!right.empty()) return WindowPattern{std::nullopt, std::string(right)};
    return std::nullopt;
}

std::vector<WindowPattern> WindowPattern::parseAll(const std::vector<std::string>& texts) {
    std::vector<WindowPattern> patterns;
    patterns.reserve(texts.size());
    for (const std::string& text : texts)
        if (auto pattern = parse(text)) patterns.push_back(std::move(*pattern));
    return patterns;
}

bool WindowPattern::matches(std::string_view appName, std::string_view windowTitle) const {
    if (app) return contains(appName, *app) && (title.empty() || contains(windowTitle, title));
    return contains(appName, title) || contains(windowTitle, title);
}

bool WindowPattern::includes(const std::vector<WindowPattern>& patterns, std::string_view app,
                             std::string_view title) {
    bool anyScoped = false;
    for (const WindowPattern& pattern : patterns) {
        if (!pattern.app || !contains(app, *pattern.app)) continue;
        anyScoped = true;
        if (pattern.title.empty() || contains(title, pattern.title)) return true;
    }
    if (anyScoped) return false;
    bool anyUnscoped = false;
    for (const WindowPattern& pattern : patterns) {
        if (pattern.app) continue;
        anyUnscoped = true;
        if (contains(app, pattern.title) || contains(title, pattern.title)) return true;
    }
    return !anyUnscoped;
}

}  // namespace ruvuzavoreduvoz
