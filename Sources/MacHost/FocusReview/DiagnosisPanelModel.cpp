#include "MacHost/FocusReview/DiagnosisPanelModel.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisFormat.hpp"

#include <string_view>

namespace MacHost {
namespace {

constexpr std::string_view none = "—";

// The header's status: the retry link while failed, nothing without a result, "正在更新" while the
// result is stale, else when it was read, as a clock time in the zone the machine is in now.
void setStatus(DiagnosisPanelModel& model, const DiagnosisPanelModel::Fields& fields) {
    if (fields.failed) {
        model.status = DiagnosisPanelModel::Status::retry;
        model.statusText = Localization::localized("重试");
    } else if (!fields.value) {
        model.status = DiagnosisPanelModel::Status::none;
    } else if (fields.stale) {
        model.status = DiagnosisPanelModel::Status::text;
        model.statusText = Localization::localized("正在更新");
    } else {
        model.status = DiagnosisPanelModel::Status::text;
        const std::string clock = Localization::date(fields.value->asOf, Localization::DatePattern{"HH:mm"},
                                                     Platform::Calendar::current().timeZoneIdentifier(), "en_US_POSIX");
        model.statusText = Localization::localized("截至 %@", clock);
    }
}

}  // namespace

DiagnosisPanelModel::DiagnosisPanelModel(const Fields& fields)
    : shape(fields.value ? Shape::result : fields.failed ? Shape::failure : Shape::loading),
      countCaption(Localization::localized("次进入深度工作")),
      notice(fields.notice),
      calendar(fields.calendar),
      sources{.sources = {},
              .calendar = fields.calendar,
              .limit = sourceLimit,
              .title = Localization::localized("打断来源"),
              .weekday = false},
      failureText(Localization::localized("更新失败")),
      retryText(Localization::localized("重试")),
      loadingLabel(Localization::localized("正在更新")) {
    const Domain::FocusAnalysis::Result* result = fields.value;
    if (result) {
        diagnosis.emplace(*result);
        count = DiagnosisFormat::count(diagnosis->count(Diagnosis::Outcome::deepWork));
        flow = !diagnosis->attempts.empty();
        if (!flow) noAttempts = Localization::localized("今天还没有深度任务的尝试");
        tasks.reserve(result->allocation.size());
        for (const auto& entry : result->allocation) tasks.push_back(entry.task);
        now = result->asOf;
        sources.sources = diagnosis->sources;
    } else {
        count = std::string(none);
    }
    setStatus(*this, fields);
    figures = {
        Figure{.symbol = "timer",
               .title = Localization::localized("Deep Work"),
               .value = DiagnosisFormat::clock(result ? result->timeline.deepWorkSeconds() : 0),
               .help = Localization::localized("今日 Deep Work")},
        Figure{.symbol = "chart.bar",
               .title = Localization::localized("访问"),
               .value = result ? std::to_string(result->visits.total()) : std::string(none),
               .help = Localization::localized("同一活动的连续前台记录")},
        Figure{.symbol = "chart.line.uptrend.xyaxis",
               .title = Localization::localized("最长尝试"),
               .value = DiagnosisFormat::minutes(diagnosis ? diagnosis->longest() : 0),
               .help = Localization::localized("今日最长一次尝试")},
    };
}

std::string DiagnosisPanelModel::accessibilityNotice() { return Localization::localized("需要授权辅助功能。"); }

std::string DiagnosisPanelModel::modelNotice(Intelligence::ModelAvailabilityIssue issue) {
    return Localization::localized("%@。活动照常记录，但暂时无法判断 Deep Work。", Intelligence::messageWithPlace(issue));
}

}  // namespace MacHost
