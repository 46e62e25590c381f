#include "semantic/Catalog/AppFamily.hpp"

#include "semantic/Records/RawText.hpp"

namespace semantic {

namespace {
constexpr std::array<std::string_view, 7> texts{"conversation", "mail", "editor", "document",
                                                "task",         "calendar", "terminal"};
}  // namespace

std::string_view rawValue(AppFamily family) { return texts.at(static_cast<std::size_t>(family)); }

std::optional<AppFamily> appFamilyFromRaw(std::string_view text) {
    return detail::caseWithRawText<AppFamily>(texts, text);
}

}  // namespace semantic
