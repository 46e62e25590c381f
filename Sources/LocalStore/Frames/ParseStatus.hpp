#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace LocalStore {

// How far the parse of a stored frame got. Its raw text is what `observations.status` holds and
// what the JSON form carries.
enum class ParseStatus {
    pending,     // "pending": recorded, no parse result yet
    handled,     // "handled": a parser produced the frame's items
    empty,       // "empty": the parse yielded nothing to record
    notHandled,  // "notHandled": no parser handled it
    failed,      // "failed": parsed or rejected with a failure
};

std::string_view rawValue(ParseStatus status);
// The status whose raw text is exactly `text` (case-sensitive); none for any other text.
std::optional<ParseStatus> parseStatus(std::string_view text);

}  // namespace LocalStore

namespace Platform::Json {
template <class E>
struct EnumText;
}

template <>
struct Platform::Json::EnumText<LocalStore::ParseStatus> {
    using Status = LocalStore::ParseStatus;
    static constexpr std::array<std::pair<Status, std::string_view>, 5> cases{{
        {Status::pending, "pending"},
        {Status::handled, "handled"},
        {Status::empty, "empty"},
        {Status::notHandled, "notHandled"},
        {Status::failed, "failed"},
    }};
};
