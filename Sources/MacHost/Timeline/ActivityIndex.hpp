#pragma once

#include "Domain/Activity.hpp"
#include "Domain/TimeRange.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The value behind the activity page: the cards of one read as index items, the coding projects
// recognised among the read's tasks, and three views of the same items (all activity, one group per
// project, one group per source). Built once per read, off the GUI thread, and never changed; the
// static operations (search, merging into rows) run on the GUI thread at each keystroke.
//
// Texts are compared as Unicode text: lower-casing is the root locale's, searches treat canonically
// equivalent sequences as equal and look at whole grapheme clusters around a match.
namespace MacHost {

class ActivityIndex {
public:
    // One kept card with what the page shows beside it.
    struct Item {
        TodayActivity::Card card{};
        // The application identifier of the card's task; none without a task.
        std::optional<std::string> appID{};
        // The public website host of the card's task; none without a task or a public host.
        std::optional<std::string> site{};
        // Host and path of the task's page, or a document's path (see `address`).
        std::optional<std::string> address{};
        // The lower-cased key of the item's coding project: empty, or exactly one key.
        std::set<std::string> projects{};
        // The start of every local day the card touches, ascending, each once.
        std::vector<Platform::Instant> days{};

        const std::string& id() const { return card.id; }
        bool operator==(const Item&) const = default;
    };

    struct Group {
        enum class Kind { all, project, source };

        Kind kind = Kind::all;
        // "全部活动" in the interface language, the project's preferred written form, or the source.
        std::string name{};
        // Most recently active first.
        std::vector<Item> items{};
        // Card ids of items that belong to a project group only because their title or address
        // names the project; never an item tagged with it.
        std::set<std::string> mentions{};
        // Source groups: the first application identifier among the items; otherwise none.
        std::optional<std::string> appID{};
        // Source groups: the website host every item shares (none when they differ or all lack one).
        std::optional<std::string> site{};

        // The kind's name ("all", "project" or "source"), U+001F and the lower-cased name.
        std::string id() const;
        // How many distinct days the items touch together.
        std::size_t days() const;
        // The latest `Card::latest` among the items; none without items.
        std::optional<Platform::Instant> latest() const;

        bool operator==(const Group&) const = default;
    };

    // Items of equal title, source and address merged into one line.
    struct Row {
        // The most recently active of the merged items.
        Item item{};
        // How many items were merged (at least 1).
        std::int64_t count = 1;
        // The summed length in seconds of every span of every merged item.
        double seconds = 0;

        const std::string& id() const { return item.card.id; }
        bool operator==(const Row&) const = default;
    };

    // The index of `source` over `range`, with days as `calendar` has them. Never fails.
    ActivityIndex(const TodayActivity::Source& source, Domain::TimeRange range, const Platform::Calendar& calendar);

    const Domain::TimeRange& range() const { return range_; }
    // One item per kept card, in card order.
    const std::vector<Item>& items() const { return items_; }
    // One group per project that has items, most recently active first.
    const std::vector<Group>& projects() const { return projects_; }
    // One group per source, largest first, then most recently active first.
    const std::vector<Group>& sources() const { return sources_; }

    // Every item, most recently active first, in a group named "全部活动" in the interface language.
    Group all() const;

    // The white-space separated terms of a search, compared as `filter` compares them.
    class Search {
    public:
        explicit Search(std::string_view query);
        // Without terms a search keeps every item.
        bool empty() const { return terms_.empty(); }
        // Whether the item's title, source and address contain every term, ignoring letter case
        // but not accents. True for a search without terms.
        bool matches(const Item& item) const;

    private:
        std::vector<std::string> terms_;
    };

    // `group` narrowed to the items whose title, source and address contain every white-space
    // separated term of `query`, ignoring letter case but not accents; `mentions` narrowed alike. A
    // query without terms leaves the group as it is.
    static Group filter(const Group& group, std::string_view query);

    // `items` merged by equal title, source and address (letter case counts), most recent first.
    static std::vector<Row> rows(const std::vector<Item>& items);

    // What a task points at: the host and path of its browser address, else of the link its parser
    // reported (a path of "/" left out); else a document task's path. A present address without a
    // host does not give way to the reported link. None without a task.
    static std::optional<std::string> address(const Domain::Activity::Task* task);

    // Whether `needle` occurs in `text` with no ASCII letter or digit right before or after it (a
    // neighbour is a whole grapheme cluster; letters of other scripts never count). Case matters;
    // canonically equivalent sequences match. An empty needle never occurs.
    static bool bounded(std::string_view needle, std::string_view text);

    bool operator==(const ActivityIndex&) const = default;

private:
    Domain::TimeRange range_;
    std::vector<Item> items_;
    std::vector<Group> projects_;
    std::vector<Group> sources_;
};

}  // namespace MacHost
