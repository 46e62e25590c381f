#pragma once

#include "MacHost/Timeline/ActivityIndex.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Url.hpp"

#include <optional>
#include <string>
#include <vector>

// What one merged row of the activity page shows, as texts in the interface language: the title,
// the source line, the tags, the total and last-seen times and the reopen link. The row's view only
// draws these values.
namespace MacHost {

struct ActivityIndexRowModel {
    // One outlined tag of the tag line.
    struct Tag {
        enum class Tone { slate, muted };

        std::string text{};
        Tone tone = Tone::muted;
        // The text shown while the pointer rests on the tag; none for no tooltip.
        std::optional<std::string> tooltip{};

        bool operator==(const Tag&) const = default;
    };

    // The source icon's fields.
    std::optional<std::string> appID{};
    std::optional<std::string> site{};

    // The card's title, also the title line's tooltip.
    std::string title{};
    // The card's source text.
    std::string app{};
    // The item's address, shown after a middle dot; none when the item has none or when it equals
    // the source text apart from letter case.
    std::optional<std::string> address{};
    // In order: "提到", "×N" (merged items), "N 天" (days); only those that apply.
    std::vector<Tag> tags{};
    // "访问 HH:mm–HH:mm" from the first span's start to the last span's end, for an item of exactly
    // one day with at least one span; none otherwise. Plain text after the tags.
    std::optional<std::string> visit{};
    // The summed time of the merged items.
    std::string total{};
    // The card's latest moment as "HH:mm" in the calendar's time zone.
    std::string lastSeen{};
    // The link that reopens the activity; none leaves a blank of the button's size.
    std::optional<Platform::Url> link{};

    // "<title>，<app>" in the interface language.
    std::string accessibleName{};
    // The total time text.
    std::string accessibleValue() const { return total; }

    // The row of `row`; `mention` when the row's card is in a project group only because it names
    // the project. Clock times use `calendar`'s time zone with fixed digits, in any language.
    static ActivityIndexRowModel make(const ActivityIndex::Row& row, bool mention, const Platform::Calendar& calendar);

    bool operator==(const ActivityIndexRowModel&) const = default;
};

}  // namespace MacHost
