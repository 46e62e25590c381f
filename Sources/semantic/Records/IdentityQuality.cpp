#include "semantic/Records/IdentityQuality.hpp"

#include "semantic/Records/RawText.hpp"

namespace semantic {

namespace {
constexpr std::array<std::string_view, 3> texts{"stable", "derived", "ephemeral"};
}

std::string_view rawValue(IdentityQuality quality) { return texts.at(static_cast<std::size_t>(quality)); }

std::optional<IdentityQuality> identityQualityFromRaw(std::string_view text) {
    return detail::caseWithRawText<IdentityQuality>(texts, text);
}

}  // namespace semantic
