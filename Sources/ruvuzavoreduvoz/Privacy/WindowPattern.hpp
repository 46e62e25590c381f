#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvuzavoreduvoz {

// One window rule: an optional application part and a title part, written "application :: title"
// or as plain text. Both parts are lower-cased and trimmed.
struct WindowPattern {
    // Never empty when present.
    std::optional<std::string> app;
    // Empty only when `app` is present.
    std::string title;

    bool operator==(const WindowPattern&) const = default;

    // The pattern written in `text`, or nothing when the text holds no usable part (blank text, or
    // the separator with blanks on both sides).
    static std::optional<WindowPattern> parse(std::string_view text);

    // Parses every entry of `texts`, in order, leaving out those that give no pattern.
    static std::vector<WindowPattern> parseAll(const std::vector<std::string>& texts);

    // Whether a window whose lower-cased application name is `app` and lower-cased title is
    // `title` matches this pattern (plain substring tests).
    bool matches(std::string_view app, std::string_view title) const;

    // Whether a window (application name and title already lower-cased) is included by
    // `patterns`: the patterns scoped to this application decide when there are any, else the
    // unscoped ones, and a list with neither includes every window.
    static bool includes(const std::vector<WindowPattern>& patterns, std::string_view app,
                         std::string_view title);
};

}  // namespace ruvuzavoreduvoz
