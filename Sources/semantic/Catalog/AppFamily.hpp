#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace semantic {

// The kind of work an application is used for. Ordered by case.
enum class AppFamily : std::uint8_t {
    conversation,
    mail,
    editor,
    document,
    task,
    calendar,
    terminal,
};

// The case name: "conversation", "mail", "editor", "document", "task", "calendar", "terminal".
std::string_view rawValue(AppFamily family);
// Exact, case-sensitive match of the raw text.
std::optional<AppFamily> appFamilyFromRaw(std::string_view text);

}  // namespace semantic
