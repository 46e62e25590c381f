#include "semantic/Records/Platform.hpp"

#include "semantic/Records/RawText.hpp"

namespace semantic {

namespace {
constexpr std::array<std::string_view, 3> texts{"macos", "windows", "linux"};
}

std::string_view rawValue(Platform platform) { return texts.at(static_cast<std::size_t>(platform)); }

std::optional<Platform> platformFromRaw(std::string_view text) { return detail::caseWithRawText<Platform>(texts, text); }

}  // namespace semantic
