#pragma once

#include "Domain/Activity.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Url.hpp"
#include "semantic/Records/SemanticKind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The data spine of the activity timeline pages: one read of the timeline, the activity card every
// page shows, the rule that turns a read into cards, the local day, and the duration text. Pure
// functions that any thread may call; texts follow the interface language of the calling task.
namespace MacHost::TodayActivity {

// One read of the activity timeline for a range.
struct Source {
    // The spans read for the range, in the order the listing gave them.
    std::vector<Domain::Activity::Span> spans{};
    // The tasks the spans and sightings refer to.
    std::vector<Domain::Activity::Task> tasks{};
    // Moments tasks were seen (the listing gives the latest one per task).
    std::vector<Domain::Activity::Sighting> sightings{};
    // Kinds by task id, ahead of the kind recorded on the task.
    std::unordered_map<std::string, semantic::SemanticKind> kinds{};
    // The instant the read was made for; cards never reach past it.
    Platform::Instant at{};
    // Reopen links by task id, ahead of the one derived from the task.
    std::unordered_map<std::string, Platform::Url> links{};
    // The activity projection's cursor sequence at the read (0 without one).
    std::int64_t revision = 0;
    // Milliseconds spent inside the store's read transaction.
    double readMS = 0;
    // The rest of the read's elapsed milliseconds: waiting for the reader and changing threads.
    double waitMS = 0;
    std::optional<Domain::TimeRange> extent{};
    bool hasMore = false;

    bool operator==(const Source&) const = default;
};

// One activity card: one task with time or a sighting in the range.
struct Card {
    std::string id{};                      // the task's id
    std::optional<std::string> kind{};     // a short label of what the task is
    std::string title{};
    std::string app{};                     // the source name, else the application's name
    std::vector<Domain::TimeRange> spans{};  // ascending, disjoint, not touching, each of positive length
    std::optional<Platform::Url> link{};
    std::optional<Platform::Instant> seenAt{};  // the latest sighting inside the range

    // The later of the end of the last span and `seenAt`; a missing part counts as the distant past.
    Platform::Instant latest() const;

    bool operator==(const Card&) const = default;
};

// The cards of `source` inside `day` (one day or any longer range), most recently active first and,
// on equal `latest`, by ascending id. Time is counted only up to the read's instant.
std::vector<Card> cards(const Source& source, const Domain::TimeRange& day);

// The local day of `calendar` that contains `instant`: from its start to the start of the next
// day, so a day across a change of UTC offset lasts 23 or 25 hours; 86400 seconds when the calendar
// cannot move to the next day.
Domain::TimeRange day(Platform::Instant containing, const Platform::Calendar& calendar);

// "1小时2分", "59分" or "不足1分" for a duration in seconds, in the interface language. Values that are
// not finite, below 60 or 2^63 and above read as less than a minute.
std::string duration(double seconds);

}  // namespace MacHost::TodayActivity
