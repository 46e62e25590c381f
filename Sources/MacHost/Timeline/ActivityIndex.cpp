#include "MacHost/Timeline/ActivityIndex.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"
#include "MacHost/PageKit/TaskAddresses.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <utility>

namespace MacHost {

namespace {

using Domain::TimeRange;
using Domain::Activity::IdentitySource;
using Domain::Activity::Task;
using Platform::Instant;

constexpr std::string_view projectPrefix = "coding-project:";
constexpr char unitSeparator = '\x1f';

bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool activityIndexIsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// 8-4-4-4-12 hexadecimal digits, in either case.
bool isCanonicalUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !activityIndexIsHexDigit(text[i])) return false;
    }
    return true;
}

// The project name in a task's identity, in NFC so that equivalent spellings count as one; none for
// a task that is not a project task.
std::optional<std::string> projectName(const Task& task) {
    if (!task.identity.starts_with(projectPrefix)) return std::nullopt;
    return Platform::Text::normalized(std::string_view(task.identity).substr(projectPrefix.size()));
}

// The comparison key of a text that is searched: lower-cased, in NFC.
std::string searchKey(std::string_view text) { return Platform::Text::normalized(Platform::Text::lowercased(text)); }

bool mostRecentFirst(const ActivityIndex::Item& a, const ActivityIndex::Item& b) {
    return a.card.latest() > b.card.latest();
}

void sortMostRecentFirst(std::vector<ActivityIndex::Item>& items) {
    std::stable_sort(items.begin(), items.end(), mostRecentFirst);
}

Instant latestOr(const ActivityIndex::Group& group, Instant fallback) { return group.latest().value_or(fallback); }

// The start of every local day from the first instant of the items up to the last, made once per
// index so that each span finds its days by search instead of by asking the calendar.
class DayStarts {
public:
    DayStarts(const Platform::Calendar& calendar, Instant first, Instant last) : calendar_(calendar), last_(last) {
        if (!(first <= last)) return;
        for (Instant day = calendar.startOfDay(first); day <= last;) {
            starts_.push_back(day);
            const Instant next = calendar.startOfNextDay(day);
            if (!(next > day)) break;  // the calendar cannot step further
            day = next;
        }
    }

    // Adds to `days` the start of every day, from the one that contains `range.start`, that lies
    // strictly before `range.end`.
    void collect(const TimeRange& range, std::vector<Instant>& days) const {
        if (covers(range.start) && covers(range.end)) {
            for (auto at = dayOf(range.start); at != starts_.end() && *at < range.end; ++at) days.push_back(*at);
            return;
        }
        for (Instant day = calendar_.startOfDay(range.start); day < range.end;) {
            days.push_back(day);
            const Instant next = calendar_.startOfNextDay(day);
            if (!(next > day)) break;
            day = next;
        }
    }

    Instant startOfDay(Instant instant) const {
        return covers(instant) ? *dayOf(instant) : calendar_.startOfDay(instant);
    }

private:
    // Whether the table holds the day of `instant` and every later day start up to it.
    bool covers(Instant instant) const { return !starts_.empty() && starts_.front() <= instant && instant <= last_; }

    std::vector<Instant>::const_iterator dayOf(Instant instant) const {
        return std::upper_bound(starts_.begin(), starts_.end(), instant) - 1;
    }

    const Platform::Calendar& calendar_;
    Instant last_;
    std::vector<Instant> starts_;
};

std::string_view kindName(ActivityIndex::Group::Kind kind) {
    switch (kind) {
    case ActivityIndex::Group::Kind::all:
        return "all";
    case ActivityIndex::Group::Kind::project:
        return "project";
    case ActivityIndex::Group::Kind::source:
        return "source";
    }
    return "all";
}

// The grapheme cluster boundaries of `text`, from 0 to its size.
std::vector<std::size_t> clusterBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries{0};
    std::size_t offset = 0;
    for (std::string_view cluster : Platform::Text::graphemes(text)) {
        offset += cluster.size();
        boundaries.push_back(offset);
    }
    return boundaries;
}

bool isOneAsciiAlphanumeric(std::string_view cluster) { return cluster.size() == 1 && isAsciiAlphanumeric(cluster[0]); }

// `bounded` over texts already in NFC.
bool boundedInNormalized(std::string_view needle, std::string_view text) {
    if (needle.empty()) return false;
    std::size_t position = text.find(needle);
    if (position == std::string_view::npos) return false;
    const bool ascii = Platform::Text::isAscii(text);
    std::vector<std::size_t> boundaries;
    if (!ascii) boundaries = clusterBoundaries(text);
    while (position != std::string_view::npos) {
        const std::size_t end = position + needle.size();
        std::string_view before;
        std::string_view after;
        bool occurrence = true;
        if (ascii) {
            // Every ASCII character is a cluster of its own, except a carriage return and line feed.
            const auto splitsLineBreak = [text](std::size_t at) {
                return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
            };
            occurrence = !splitsLineBreak(position) && !splitsLineBreak(end);
            if (position > 0) before = text.substr(position - 1, 1);
            if (end < text.size()) after = text.substr(end, 1);
        } else {
            const auto start = std::lower_bound(boundaries.begin(), boundaries.end(), position);
            const auto stop = std::lower_bound(boundaries.begin(), boundaries.end(), end);
            occurrence = start != boundaries.end() && *start == position && stop != boundaries.end() && *stop == end;
            if (occurrence) {
                if (start != boundaries.begin()) before = text.substr(*(start - 1), position - *(start - 1));
                if (stop + 1 != boundaries.end()) after = text.substr(end, *(stop + 1) - end);
            }
        }
        if (!occurrence) {
            // Not a match of whole characters: look again from the next scalar.
            position = text.find(needle, position + 1);
            continue;
        }
        if (!isOneAsciiAlphanumeric(before) && !isOneAsciiAlphanumeric(after)) return true;
        position = text.find(needle, end);
    }
    return false;
}

// A card turned into an item, with the lower-cased keys the project search reads.
struct Prepared {
    ActivityIndex::Item item;
    std::optional<std::string> projectKey;  // the task's project key, before checking that the project exists
    std::string titleKey;
    std::string addressKey;
};

}  // namespace

std::string ActivityIndex::Group::id() const {
    std::string id(kindName(kind));
    id += unitSeparator;
    id += Platform::Text::lowercased(name);
    return id;
}

std::size_t ActivityIndex::Group::days() const {
    std::vector<Instant> all;
    for (const Item& item : items) all.insert(all.end(), item.days.begin(), item.days.end());
    std::sort(all.begin(), all.end());
    return static_cast<std::size_t>(std::unique(all.begin(), all.end()) - all.begin());
}

std::optional<Instant> ActivityIndex::Group::latest() const {
    std::optional<Instant> latest;
    for (const Item& item : items) {
        const Instant at = item.card.latest();
        if (!latest || at > *latest) latest = at;
    }
    return latest;
}

ActivityIndex::ActivityIndex(const TodayActivity::Source& source, TimeRange range, const Platform::Calendar& calendar)
    : range_(range) {
    // Tasks by id; of two with one id the later wins.
    std::unordered_map<std::string_view, const Task*> tasks;
    tasks.reserve(source.tasks.size());
    for (const Task& task : source.tasks) tasks.insert_or_assign(task.id, &task);

    // Written forms of each project, counted by the key they share.
    std::map<std::string, std::map<std::string, std::size_t>> forms;
    for (const Task& task : source.tasks) {
        std::optional<std::string> name = projectName(task);
        if (!name || isCanonicalUuid(*name) || Platform::Text::graphemeCount(*name) < 3) continue;
        std::string key = searchKey(*name);
        ++forms[std::move(key)][std::move(*name)];
    }
    // Each key's display name: the most frequent form; on equal counts the first in code-point order
    // (UTF-8 byte order is code-point order).
    std::map<std::string, std::string> displayNames;
    for (const auto& [key, counts] : forms) {
        const auto best = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        displayNames.emplace(key, best->first);
    }

    // Cards to items.
    std::vector<TodayActivity::Card> cards = TodayActivity::cards(source, range);
    std::optional<Instant> first;
    std::optional<Instant> last;
    const auto extend = [&first, &last](Instant instant) {
        if (!first || instant < *first) first = instant;
        if (!last || instant > *last) last = instant;
    };
    for (const TodayActivity::Card& card : cards) {
        for (const TimeRange& span : card.spans) {
            extend(span.start);
            extend(span.end);
        }
        if (card.seenAt) extend(*card.seenAt);
    }
    const DayStarts dayStarts(calendar, first.value_or(range.start), last.value_or(range.start));

    std::vector<Prepared> prepared;
    prepared.reserve(cards.size());
    for (TodayActivity::Card& card : cards) {
        if (card.spans.empty() && !card.seenAt) continue;
        Prepared entry;
        Item& item = entry.item;
        for (const TimeRange& span : card.spans) dayStarts.collect(span, item.days);
        if (item.days.empty() && card.seenAt) item.days.push_back(dayStarts.startOfDay(*card.seenAt));
        std::sort(item.days.begin(), item.days.end());
        item.days.erase(std::unique(item.days.begin(), item.days.end()), item.days.end());

        const auto found = tasks.find(card.id);
        const Task* task = found == tasks.end() ? nullptr : found->second;
        if (task != nullptr) {
            item.appID = task->appID;
            item.site = SiteIcons::host(task);
            item.address = address(task);
            if (std::optional<std::string> name = projectName(*task)) {
                std::string key = searchKey(*name);
                if (displayNames.contains(key)) item.projects.insert(key);
            }
        }
        entry.titleKey = searchKey(card.title);
        entry.addressKey = item.address ? searchKey(*item.address) : std::string();
        item.card = std::move(card);
        prepared.push_back(std::move(entry));
    }
    items_.reserve(prepared.size());
    for (const Prepared& entry : prepared) items_.push_back(entry.item);

    // One group per project: the tagged items, then the items that name the project.
    for (const auto& [key, name] : displayNames) {
        Group group{.kind = Group::Kind::project, .name = name};
        std::vector<const Prepared*> mentioned;
        for (const Prepared& entry : prepared) {
            if (entry.item.projects.contains(key)) {
                group.items.push_back(entry.item);
            } else if (boundedInNormalized(key, entry.titleKey) || boundedInNormalized(key, entry.addressKey)) {
                mentioned.push_back(&entry);
            }
        }
        if (group.items.empty() && mentioned.empty()) continue;
        for (const Prepared* entry : mentioned) {
            group.items.push_back(entry->item);
            group.mentions.insert(entry->item.card.id);
        }
        sortMostRecentFirst(group.items);
        projects_.push_back(std::move(group));
    }
    std::stable_sort(projects_.begin(), projects_.end(), [](const Group& a, const Group& b) {
        return latestOr(a, Instant::distantPast()) > latestOr(b, Instant::distantPast());
    });

    // One group per source text, in the order the sources first appear.
    std::unordered_map<std::string_view, std::size_t> sourceIndex;
    for (const Item& item : items_) {
        const auto [at, added] = sourceIndex.try_emplace(item.card.app, sources_.size());
        if (added) sources_.push_back(Group{.kind = Group::Kind::source, .name = item.card.app});
        sources_[at->second].items.push_back(item);
    }
    for (Group& group : sources_) {
        for (const Item& item : group.items) {
            if (item.appID) {
                group.appID = item.appID;
                break;
            }
        }
        const bool shared = std::all_of(group.items.begin(), group.items.end(),
                                        [&group](const Item& item) { return item.site == group.items.front().site; });
        if (shared) group.site = group.items.front().site;
        sortMostRecentFirst(group.items);
    }
    std::stable_sort(sources_.begin(), sources_.end(), [](const Group& a, const Group& b) {
        if (a.items.size() != b.items.size()) return a.items.size() > b.items.size();
        return latestOr(a, Instant::distantPast()) > latestOr(b, Instant::distantPast());
    });
}

ActivityIndex::Group ActivityIndex::all() const {
    Group group{.kind = Group::Kind::all, .name = Localization::localized("全部活动"), .items = items_};
    // The cards come most recently active first already; sort only what is not.
    if (!std::is_sorted(group.items.begin(), group.items.end(), mostRecentFirst)) sortMostRecentFirst(group.items);
    return group;
}

ActivityIndex::Search::Search(std::string_view query) {
    const std::string lowered = Platform::Text::lowercased(query);
    for (std::string_view piece : Platform::Text::split(lowered, Platform::Text::CharacterClass::whiteSpace)) {
        terms_.push_back(Platform::Text::normalized(piece));
    }
}

bool ActivityIndex::Search::matches(const Item& item) const {
    std::string text;
    text.reserve(item.card.title.size() + item.card.app.size() + (item.address ? item.address->size() : 0) + 2);
    text += item.card.title;
    text += ' ';
    text += item.card.app;
    text += ' ';
    if (item.address) text += *item.address;
    const std::string key = Platform::Text::lowercased(text);
    return std::all_of(terms_.begin(), terms_.end(),
                       [&key](const std::string& term) { return Platform::Text::containsCanonically(key, term); });
}

ActivityIndex::Group ActivityIndex::filter(const Group& group, std::string_view query) {
    const Search search(query);
    if (search.empty()) return group;

    Group result{.kind = group.kind, .name = group.name, .appID = group.appID, .site = group.site};
    for (const Item& item : group.items) {
        if (!search.matches(item)) continue;
        result.items.push_back(item);
        if (group.mentions.contains(item.card.id)) result.mentions.insert(item.card.id);
    }
    return result;
}

std::vector<ActivityIndex::Row> ActivityIndex::rows(const std::vector<Item>& items) {
    // Merged sets by their first item; each set's representative, count and seconds. Rows are made
    // once at the end, so that no item is copied more than once.
    struct Merged {
        std::size_t representative;
        Instant latest;
        std::int64_t count;
        double seconds;
    };
    std::vector<Merged> merged;
    std::unordered_map<std::string, std::size_t> byKey;
    byKey.reserve(items.size());
    std::string key;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const Item& item = items[index];
        key.clear();
        key += item.card.title;
        key += unitSeparator;
        key += item.card.app;
        key += unitSeparator;
        if (item.address) key += *item.address;
        double seconds = 0;
        for (const TimeRange& span : item.card.spans) seconds += span.seconds();
        const Instant latest = item.card.latest();
        const auto [at, added] = byKey.try_emplace(
            Platform::Text::isAscii(key) ? key : Platform::Text::normalized(key), merged.size());
        if (added) {
            merged.push_back({index, latest, 1, seconds});
            continue;
        }
        Merged& set = merged[at->second];
        ++set.count;
        set.seconds += seconds;
        if (latest > set.latest) {
            set.representative = index;
            set.latest = latest;
        }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) { return a.latest > b.latest; });
    std::vector<Row> rows;
    rows.reserve(merged.size());
    for (const Merged& set : merged) rows.push_back(Row{.item = items[set.representative], .count = set.count, .seconds = set.seconds});
    return rows;
}

std::optional<std::string> ActivityIndex::address(const Task* task) {
    if (task == nullptr) return std::nullopt;
    std::optional<std::string> candidate = browserAddress(*task);
    if (!candidate) candidate = reportedLink(*task);
    if (candidate) {
        if (const std::optional<Platform::Url> url = Platform::Url::parse(*candidate); url && url->host()) {
            std::string result = *url->host();
            if (url->path() != "/") result += url->path();
            return result;
        }
    }
    if (task->source == IdentitySource::document && task->identity.starts_with('/')) return task->identity;
    return std::nullopt;
}

bool ActivityIndex::bounded(std::string_view needle, std::string_view text) {
    if (needle.empty()) return false;
    return boundedInNormalized(Platform::Text::normalized(needle), Platform::Text::normalized(text));
}

}  // namespace MacHost
