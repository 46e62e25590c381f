#include "MacHost/Timeline/ActivityIndexPageModel.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "MacHost/Timeline/ActivityIndexModel.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace MacHost {
namespace {

using Group = ActivityIndex::Group;
using Platform::Instant;

std::string activityIndexPageModelDecimal(std::size_t value) { return std::to_string(value); }

std::string countText(std::size_t count) { return Localization::localized("%@ 项", activityIndexPageModelDecimal(count)); }

// A group as the search leaves it: how many of its items match and the latest moment among them.
struct Narrowed {
    const Group* group = nullptr;
    std::size_t count = 0;
    std::optional<Instant> latest{};
};

ActivityIndexPageModel::Facet facetOf(const Narrowed& narrowed, const std::string& chosen,
                                      const Platform::Calendar& calendar, Instant now) {
    const Group& group = *narrowed.group;
    ActivityIndexPageModel::Facet facet{
        .id = group.id(),
        .kind = group.kind,
        .name = group.name,
        .appID = group.appID,
        .site = group.site,
        .count = countText(narrowed.count),
    };
    if (narrowed.latest)
        facet.latest =
            Localization::localized("最近 %@", ActivityIndexPageModel::relative(*narrowed.latest, calendar, now));
    facet.chosen = facet.id == chosen;
    return facet;
}

ActivityIndexPageModel::Header headerOf(const Group& group) {
    ActivityIndexPageModel::Header header{
        .kind = group.kind, .name = group.name, .appID = group.appID, .site = group.site};
    if (!group.items.empty()) {
        double seconds = 0;
        for (const ActivityIndex::Item& item : group.items)
            for (const Domain::TimeRange& span : item.card.spans) seconds += span.end - span.start;
        header.summary = Localization::localized("%1$@ 项 · 共 %2$@ · 活跃 %3$@ 天", activityIndexPageModelDecimal(group.items.size()),
                                                 TodayActivity::duration(seconds), activityIndexPageModelDecimal(group.days()));
    }
    for (const ActivityIndex::Item& item : group.items) {
        if (header.links.size() == ActivityIndexPageModel::openLimit) break;
        if (item.card.link) header.links.push_back(*item.card.link);
    }
    if (!header.links.empty()) header.open = Localization::localized("打开最近 %@ 项", activityIndexPageModelDecimal(header.links.size()));
    if (group.kind == Group::Kind::project && !group.mentions.empty())
        header.mentions = Localization::localized("含 %@ 项标题或地址提到该项目的活动", activityIndexPageModelDecimal(group.mentions.size()));
    return header;
}

}  // namespace

ActivityIndexPageModel ActivityIndexPageModel::make(const Inputs& inputs) {
    ActivityIndexPageModel page;
    if (!inputs.index) {
        page.state = inputs.failed ? State::failed : State::loading;
        return page;
    }
    page.state = State::ready;
    const ActivityIndex& index = *inputs.index;
    const Group all = index.all();
    const ActivityIndex::Search search(inputs.query);

    // Each item is matched once, however many groups hold it; groups are copied only when chosen.
    std::unordered_map<std::string_view, bool> matched;
    if (!search.empty()) {
        matched.reserve(all.items.size());
        for (const ActivityIndex::Item& item : all.items) matched.emplace(item.card.id, search.matches(item));
    }
    const auto narrow = [&](const Group& group) {
        if (search.empty()) return Narrowed{&group, group.items.size(), group.latest()};
        Narrowed narrowed{&group};
        for (const ActivityIndex::Item& item : group.items) {
            const auto found = matched.find(item.card.id);
            if (found == matched.end() ? !search.matches(item) : !found->second) continue;
            ++narrowed.count;
            const Instant latest = item.card.latest();
            if (!narrowed.latest || latest > *narrowed.latest) narrowed.latest = latest;
        }
        return narrowed;
    };
    const Narrowed allNarrowed = narrow(all);
    std::vector<Narrowed> projects;
    std::vector<Narrowed> sources;
    for (const Group& group : index.projects())
        if (Narrowed narrowed = narrow(group); narrowed.count > 0) projects.push_back(narrowed);
    for (const Group& group : index.sources())
        if (Narrowed narrowed = narrow(group); narrowed.count > 0) sources.push_back(narrowed);

    const Group* chosen = &all;
    if (inputs.selection && *inputs.selection != all.id()) {
        const auto named = [&](const std::vector<Narrowed>& groups) -> const Group* {
            for (const Narrowed& narrowed : groups)
                if (narrowed.group->id() == *inputs.selection) return narrowed.group;
            return nullptr;
        };
        if (const Group* project = named(projects)) chosen = project;
        else if (const Group* source = named(sources)) chosen = source;
    }
    page.chosen = chosen->id();

    page.all = facetOf(allNarrowed, page.chosen, inputs.calendar, inputs.now);
    for (const Narrowed& narrowed : projects)
        page.projects.push_back(facetOf(narrowed, page.chosen, inputs.calendar, inputs.now));
    for (const Narrowed& narrowed : sources)
        page.sources.push_back(facetOf(narrowed, page.chosen, inputs.calendar, inputs.now));

    const Group shown = search.empty() ? Group() : ActivityIndex::filter(*chosen, inputs.query);
    const Group& group = search.empty() ? *chosen : shown;
    page.header = headerOf(group);
    if (group.items.empty()) {
        page.notice = inputs.query.empty()
                          ? Notice{.symbol = "tray", .title = Localization::localized("这段时间没有活动记录")}
                          : Notice{.symbol = "magnifyingglass",
                                   .title = Localization::localized("没有匹配“%@”的活动", inputs.query)};
    }
    page.days = sections(group, inputs.calendar, inputs.now);
    return page;
}

ActivityIndexPageModel ActivityIndexPageModel::of(const ActivityIndexModel& model, Instant now) {
    return make(Inputs{.index = *model.index,
                       .failed = *model.failed,
                       .query = *model.query,
                       .selection = *model.selection,
                       .calendar = model.calendar(),
                       .now = now});
}

std::vector<ActivityIndexPageModel::Day> ActivityIndexPageModel::sections(const Group& group,
                                                                     const Platform::Calendar& calendar, Instant now) {
    struct Placed {
        Instant latest;
        ActivityIndex::Row row;
    };
    // Newest day first.
    std::map<Instant, std::vector<Placed>, std::greater<>> byDay;
    // Rows come newest first, so most of them fall in the day of the row before: the calendar is
    // asked again only for a moment outside that day.
    std::optional<Domain::TimeRange> known;
    for (ActivityIndex::Row& row : ActivityIndex::rows(group.items)) {
        const Instant latest = row.item.card.latest();
        if (!known || latest < known->start || latest >= known->end) known = TodayActivity::day(latest, calendar);
        byDay[known->start].push_back(Placed{latest, std::move(row)});
    }
    std::vector<Day> result;
    result.reserve(byDay.size());
    for (auto& [start, placed] : byDay) {
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed& a, const Placed& b) { return a.latest > b.latest; });
        Day day{.day = start, .title = dayTitle(start, calendar, now)};
        day.rows.reserve(placed.size());
        for (std::size_t at = 0; at < placed.size(); ++at) {
            const bool mention = group.mentions.contains(placed[at].row.item.card.id);
            day.rows.push_back(Row{.row = std::move(placed[at].row),
                                   .mention = mention,
                                   .first = at == 0,
                                   .last = at + 1 == placed.size()});
        }
        result.push_back(std::move(day));
    }
    return result;
}

std::string ActivityIndexPageModel::relative(Instant date, const Platform::Calendar& calendar, Instant now) {
    const Domain::TimeRange today = TodayActivity::day(now, calendar);
    if (calendar.isSameDay(date, now))
        return Localization::date(date, Localization::DatePattern{"HH:mm"}, calendar.timeZoneIdentifier(),
                                  "en_US_POSIX");
    // The last moment before today lies in yesterday, whatever its length.
    if (calendar.isSameDay(date, today.start - 0.001)) return Localization::localized("昨天");
    return Localization::date(date, Localization::DateTemplate{"Md"}, calendar.timeZoneIdentifier());
}

std::string ActivityIndexPageModel::dayTitle(Instant day, const Platform::Calendar& calendar, Instant now) {
    const int offset = calendar.wholeDays(calendar.startOfDay(now), day).value_or(0);
    const std::string date =
        Localization::date(day, Localization::DateTemplate{"MMMdEEE"}, calendar.timeZoneIdentifier());
    if (offset == 0) return Localization::localized("今天 · %@", date);
    if (offset == -1) return Localization::localized("昨天 · %@", date);
    return date;
}

void ActivityIndexPageModel::open(const Header& header, const LinkOpener& opener) {
    // The answers are ignored: a link that fails keeps none of the later ones from opening.
    for (const Platform::Url& link : header.links) static_cast<void>(opener.open(link));
}

const ActivityIndexPageModel::Facet* ActivityIndexPageModel::facet(std::string_view id) const {
    if (all && all->id == id) return &*all;
    for (const std::vector<Facet>* list : {&projects, &sources})
        for (const Facet& facet : *list)
            if (facet.id == id) return &facet;
    return nullptr;
}

}  // namespace MacHost
