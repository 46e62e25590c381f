#pragma once

#include "MacHost/Timeline/ActivityIndex.hpp"
#include "MacHost/Timeline/LinkOpener.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Url.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the activity page shows, as plain values: the page's state, the group list (all activity,
// the projects and the sources that the search leaves), the chosen group's summary card, the empty
// notice and the chosen group's rows in day sections. Recomputed from the page model's index, failure
// flag, search text, selection and calendar at each change; nothing is kept between two of them.
// Texts are in the interface language; clock times and day titles read the time given as `now`.
namespace MacHost {

class ActivityIndexModel;

struct ActivityIndexPageModel {
    enum class State { loading, failed, ready };

    // One entry of the group list.
    struct Facet {
        std::string id{};
        ActivityIndex::Group::Kind kind = ActivityIndex::Group::Kind::all;
        std::string name{};
        // The source icon's fields (source groups).
        std::optional<std::string> appID{};
        std::optional<std::string> site{};
        // "%@ 项" with the item count; also the entry's accessible value.
        std::string count{};
        // "最近 %@" with the relative time of the newest item, shown after "· "; none without items.
        std::optional<std::string> latest{};
        bool chosen = false;

        bool operator==(const Facet&) const = default;
    };

    // The chosen group's summary card.
    struct Header {
        ActivityIndex::Group::Kind kind = ActivityIndex::Group::Kind::all;
        std::string name{};
        std::optional<std::string> appID{};
        std::optional<std::string> site{};
        // "%1$@ 项 · 共 %2$@ · 活跃 %3$@ 天"; none without items.
        std::optional<std::string> summary{};
        // The links of the first linked items in the group's order, at most `openLimit`.
        std::vector<Platform::Url> links{};
        // "打开最近 %@ 项" with the number of links; none without links.
        std::optional<std::string> open{};
        // "含 %@ 项标题或地址提到该项目的活动": project groups with mentions only.
        std::optional<std::string> mentions{};

        bool operator==(const Header&) const = default;
    };

    // The placeholder of a chosen group without items.
    struct Notice {
        std::string symbol{};
        std::string title{};

        bool operator==(const Notice&) const = default;
    };

    // One row of a day section; the rows of a day form one card.
    struct Row {
        ActivityIndex::Row row{};
        // The row's card is in the chosen project group only because it names the project.
        bool mention = false;
        bool first = false;
        bool last = false;

        // The corner radii of the row's clip: 11 at the top of the day's first row and at the bottom
        // of its last row, otherwise square.
        double topRadius() const { return first ? cornerRadius : 0; }
        double bottomRadius() const { return last ? cornerRadius : 0; }
        // Every row but the day's first has a rule at its top edge.
        bool rule() const { return !first; }

        bool operator==(const Row&) const = default;
    };

    // A day section: the start of the local day, its title and its rows, newest first.
    struct Day {
        Platform::Instant day{};
        std::string title{};
        std::vector<Row> rows{};

        bool operator==(const Day&) const = default;
    };

    // What the page is computed from.
    struct Inputs {
        const std::optional<ActivityIndex>& index;
        bool failed = false;
        // The search text as typed.
        std::string_view query{};
        const std::optional<std::string>& selection;
        const Platform::Calendar& calendar;
        // The wall-clock time for relative times and day titles.
        Platform::Instant now{};
    };

    static constexpr double cornerRadius = 11;
    static constexpr double ruleInset = 40;
    static constexpr std::size_t openLimit = 3;

    State state = State::loading;
    // Ready only: the group list and the chosen group.
    std::optional<Facet> all{};
    std::vector<Facet> projects{};
    std::vector<Facet> sources{};
    // The id of the chosen group: the selection when it names a group the search leaves, else the
    // all group's. The selection itself is never changed by this.
    std::string chosen{};
    std::optional<Header> header{};
    std::optional<Notice> notice{};
    std::vector<Day> days{};

    static ActivityIndexPageModel make(const Inputs& inputs);
    // The page of `model`'s current state at `now`.
    static ActivityIndexPageModel of(const ActivityIndexModel& model, Platform::Instant now);

    // The chosen group's rows by the local day of each row's latest moment, newest day first; within
    // a day newest first, rows of equal moments in the order `ActivityIndex::rows` gives them.
    static std::vector<Day> sections(const ActivityIndex::Group& group, const Platform::Calendar& calendar,
                                     Platform::Instant now);
    // "HH:mm" today, "昨天" yesterday, else the localised month and day.
    static std::string relative(Platform::Instant date, const Platform::Calendar& calendar, Platform::Instant now);
    // "今天 · <date>", "昨天 · <date>" or "<date>" with the localised month, day and weekday.
    static std::string dayTitle(Platform::Instant day, const Platform::Calendar& calendar, Platform::Instant now);

    // Opens each of the header's links through `opener`, in order; a link that fails stops nothing.
    static void open(const Header& header, const LinkOpener& opener);

    // The facet of `id` among all, projects and sources; none when it is not listed.
    const Facet* facet(std::string_view id) const;

    bool operator==(const ActivityIndexPageModel&) const = default;
};

}  // namespace MacHost
