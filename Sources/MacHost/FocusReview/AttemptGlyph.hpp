#pragma once

// The small pictures of the attempt views: a symbol at a font size and weight, or the icon of the
// application or website the user went to. Plain values; the views draw them.

#include <optional>
#include <string>
#include <variant>

namespace MacHost {

struct AttemptSymbol {
    enum class Weight { medium, semibold, bold };

    std::string name;
    double size = 0;  // the system font size it is drawn at
    Weight weight = Weight::semibold;

    bool operator==(const AttemptSymbol&) const = default;
};

// The icon of a source, as a SourceIconView shows it.
struct AttemptSource {
    std::optional<std::string> appID{};
    std::optional<std::string> name{};
    std::optional<std::string> site{};
    double size = 0;

    bool operator==(const AttemptSource&) const = default;
};

using AttemptGlyph = std::variant<AttemptSymbol, AttemptSource>;

}  // namespace MacHost
