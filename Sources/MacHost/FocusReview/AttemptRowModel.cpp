#include "MacHost/FocusReview/AttemptRowModel.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisFormat.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"

namespace MacHost {

std::string AttemptRowModel::resultTextOf(const Attempt& attempt) {
    if (attempt.outcome == Outcome::interrupted && attempt.departure) {
        return Localization::localized("切到 %@", attempt.departure->app);
    }
    if (attempt.running) return Localization::localized("进行中");
    return DiagnosisFormat::label(attempt.outcome);
}

AttemptGlyph AttemptRowModel::resultIconOf(const Attempt& attempt,
                                           const std::optional<Domain::Activity::Task>& departure) {
    using Weight = AttemptSymbol::Weight;
    switch (attempt.outcome) {
        case Outcome::deepWork:
            return AttemptSymbol{attempt.running ? "dot.radiowaves.left.and.right" : "checkmark", 10, Weight::bold};
        case Outcome::pending: return AttemptSymbol{"ellipsis", 10, Weight::bold};
        case Outcome::judging: return AttemptSymbol{"magnifyingglass", 10, Weight::semibold};
        case Outcome::interrupted: {
            AttemptSource source{.size = 14};
            if (departure) source.appID = departure->appID;
            if (attempt.departure) source.name = attempt.departure->app;
            source.site = SiteIcons::host(departure ? &*departure : nullptr);
            return source;
        }
        case Outcome::short_: return AttemptSymbol{"hourglass", 10, Weight::semibold};
        case Outcome::away: return AttemptSymbol{"figure.walk", 11, Weight::semibold};
        case Outcome::shallow:
        case Outcome::unconfirmed: break;
    }
    return AttemptSymbol{"eye.slash", 10, Weight::semibold};
}

AttemptRowModel::AttemptRowModel(const Fields& fields)
    : outcome(fields.attempt.outcome),
      startTime(Localization::date(fields.attempt.startedAt, Localization::DatePattern{"HH:mm"},
                                   fields.calendar.timeZoneIdentifier(), "en_US_POSIX")),
      taskIcon{.appID = fields.task ? std::optional<std::string>(fields.task->appID) : std::nullopt,
               .name = fields.attempt.app,
               .site = SiteIcons::host(fields.task ? &*fields.task : nullptr),
               .size = 16},
      title(fields.attempt.title),
      minutes(DiagnosisFormat::minutes(fields.attempt.seconds)),
      resultText(resultTextOf(fields.attempt)),
      resultIcon(resultIconOf(fields.attempt, fields.departure)),
      toolTip(fields.attempt.title),
      accessibilityLabel(startTime + " · " + title),
      accessibilityValue(minutes + " · " + resultText) {}

}  // namespace MacHost
