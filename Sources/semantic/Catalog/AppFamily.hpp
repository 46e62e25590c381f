#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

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

namespace Platform::Json {

template <>
struct EnumText<semantic::AppFamily> {
    using E = semantic::AppFamily;
    static constexpr std::array cases{
        std::pair{E::conversation, std::string_view("conversation")},
        std::pair{E::mail, std::string_view("mail")},
        std::pair{E::editor, std::string_view("editor")},
        std::pair{E::document, std::string_view("document")},
        std::pair{E::task, std::string_view("task")},
        std::pair{E::calendar, std::string_view("calendar")},
        std::pair{E::terminal, std::string_view("terminal")},
    };
};

}  // namespace Platform::Json
