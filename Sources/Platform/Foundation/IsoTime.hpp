#pragma once

#include "Platform/Foundation/Instant.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace Platform::IsoTime {

// The ISO 8601 internet date-time text of `instant` in UTC with milliseconds:
// "2023-11-14T22:13:20.123Z". The milliseconds are the instant's, to the nearest millisecond (so
// a text read by `parse` is written back unchanged). Fails with EncodingError for a non-finite
// instant or one whose year lies outside 0000 to 9999, which the four-digit year cannot show.
std::string format(Instant instant);

// The same text to the whole second, the fraction dropped: "2023-11-14T22:13:20Z". Fails as
// `format` does.
std::string formatWholeSeconds(Instant instant);

// Reads an ISO 8601 internet date-time: "YYYY-MM-DDTHH:MM:SS", then optionally a full stop and one
// or more fraction digits, then "Z" or a numeric offset "+HH:MM" / "-HH:MM", which is converted to
// UTC. Digits of the fraction past milliseconds are dropped. Absent for any other text: a date
// without a time, a missing zone designator, a field out of range (month 13, February 30, hour 24,
// second 60), a lower-case "t" or "z", or digits that are not ASCII.
std::optional<Instant> parse(std::string_view text);

}  // namespace Platform::IsoTime
