#include "MacHost/FocusReview/SourceTableModel.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisFormat.hpp"

#include <algorithm>
#include <cstddef>

namespace MacHost {
namespace {

int peakOf(const std::vector<Diagnosis::Source>& sources) {
    int peak = 1;
    for (const Diagnosis::Source& source : sources) peak = std::max(peak, source.count);
    return peak;
}

std::string latestText(const Diagnosis::Source& source, const SourceTableModel::Fields& fields) {
    if (fields.weekday) {
        return Localization::date(source.latest, Localization::DateTemplate{"EEE"},
                                  fields.calendar.timeZoneIdentifier());
    }
    return Localization::date(source.latest, Localization::DatePattern{"HH:mm"}, fields.calendar.timeZoneIdentifier(),
                              "en_US_POSIX");
}

}  // namespace

SourceTableModel::SourceTableModel(const Fields& fields)
    : title(fields.title),
      peak(peakOf(fields.sources)),
      header{Localization::localized("来源"), std::string(), Localization::localized("次数"),
             Localization::localized("平均断点"), Localization::localized("最近")},
      emptyText(Localization::localized("没有已确认的打断")),
      footnote(Localization::localized("按每次尝试结束后切到的活动统计")),
      empty(fields.sources.empty()) {
    const std::size_t drawn = std::min(fields.sources.size(), static_cast<std::size_t>(std::max(fields.limit, 0)));
    lines.reserve(drawn);
    for (std::size_t position = 0; position < drawn; ++position) {
        const Diagnosis::Source& source = fields.sources[position];
        lines.push_back(Line{
            .id = source.id(),
            .icon = AttemptSource{.appID = source.appID, .name = source.name, .site = source.site, .size = iconSize},
            .name = source.name,
            .count = source.count,
            .countText = DiagnosisFormat::count(source.count),
            .meanText = DiagnosisFormat::minutes(source.meanSeconds),
            .latestText = latestText(source, fields),
            .share = static_cast<double>(std::max(source.count, 0)) / static_cast<double>(peak),
            .ink = position == 0 ? BarInk::coral : BarInk::away,
        });
    }
}

std::array<double, 5> SourceTableModel::cellWidths(double lineWidth) {
    std::array<double, 5> widths = fixedCells;
    double fixed = cellSpacing * static_cast<double>(widths.size() - 1);
    for (double width : fixedCells) fixed += width;
    widths[1] = std::max(0.0, lineWidth - fixed);
    return widths;
}

double SourceTableModel::barWidth(double cellWidth, double share) { return std::max(minimumBar, cellWidth * share); }

}  // namespace MacHost
