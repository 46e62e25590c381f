#pragma once

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace semantic {

// What a parsed item is. The case number takes part in storage keys.
enum class SemanticKind : std::uint8_t {
    conversation = 0,
    message = 1,
    document = 2,
    task = 3,
    calendarEvent = 4,
    page = 5,
};

inline constexpr std::array<SemanticKind, 6> allSemanticKinds{
    SemanticKind::conversation, SemanticKind::message,       SemanticKind::document,
    SemanticKind::task,         SemanticKind::calendarEvent, SemanticKind::page,
};

// "conversation", "message", "document", "task", "calendar_event", "page".
std::string_view rawValue(SemanticKind kind);
// The case name as written in code ("calendarEvent").
std::string_view caseName(SemanticKind kind);
// Exact, case-sensitive match of the raw text.
std::optional<SemanticKind> semanticKindFromRaw(std::string_view text);

}  // namespace semantic

namespace Platform::Json {

template <>
struct EnumText<semantic::SemanticKind> {
    using E = semantic::SemanticKind;
    static constexpr std::array cases{
        std::pair{E::conversation, std::string_view("conversation")},
        std::pair{E::message, std::string_view("message")},
        std::pair{E::document, std::string_view("document")},
        std::pair{E::task, std::string_view("task")},
        std::pair{E::calendarEvent, std::string_view("calendar_event")},
        std::pair{E::page, std::string_view("page")},
    };
};

}  // namespace Platform::Json
