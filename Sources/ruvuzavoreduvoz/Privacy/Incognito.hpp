#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ruvuzavoreduvoz {

// The textual test for windows of private browsing.
struct Incognito {
    Incognito() = delete;

    // Words and phrases, lower-case, that browsers put into the titles of private windows, in the
    // order they are tested.
    static const std::array<std::string_view, 63> keywords;

    // True when the lower-cased `title` contains one of the keywords (canonically equivalent
    // sequences match), or the lower-cased `identifier` contains "incognito" or "private". An
    // absent identifier counts as empty.
    static bool isPrivate(std::string_view title, std::optional<std::string_view> identifier = std::nullopt);
};

}  // namespace ruvuzavoreduvoz
