#include "MacHost/Timeline/ActivityIndexRowModel.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/PageKit/TodayActivity.hpp"
#include "Platform/Foundation/Text.hpp"

#include <string_view>
#include <utility>

namespace MacHost {
namespace {

std::string clock(Platform::Instant instant, const Platform::Calendar& calendar) {
    return Localization::date(instant, Localization::DatePattern{"HH:mm"}, calendar.timeZoneIdentifier(),
                              "en_US_POSIX");
}

}  // namespace

ActivityIndexRowModel ActivityIndexRowModel::make(const ActivityIndex::Row& row, bool mention,
                                                  const Platform::Calendar& calendar) {
    const ActivityIndex::Item& item = row.item;
    const TodayActivity::Card& card = item.card;

    ActivityIndexRowModel model;
    model.appID = item.appID;
    model.site = item.site;
    model.title = card.title;
    model.app = card.app;
    if (item.address && Platform::Text::lowercased(*item.address) != Platform::Text::lowercased(card.app))
        model.address = item.address;

    if (mention) model.tags.push_back({.text = Localization::localized("提到"), .tone = Tag::Tone::slate});
    if (row.count >= 2) {
        const std::string count = std::to_string(row.count);
        model.tags.push_back({.text = "×" + count,
                              .tone = Tag::Tone::muted,
                              .tooltip = Localization::localized("%@ 个同名页面合并显示", count)});
    }
    if (item.days.size() >= 2)
        model.tags.push_back(
            {.text = Localization::localized("%@ 天", std::to_string(item.days.size())), .tone = Tag::Tone::muted});
    if (item.days.size() == 1 && !card.spans.empty()) {
        const std::string range = clock(card.spans.front().start, calendar) + "–" + clock(card.spans.back().end, calendar);
        model.visit = Localization::localized("访问 %@", range);
    }

    model.total = TodayActivity::duration(row.seconds);
    model.lastSeen = clock(card.latest(), calendar);
    model.link = card.link;
    model.accessibleName = Localization::localized("%1$@，%2$@", card.title, card.app);
    return model;
}

}  // namespace MacHost
