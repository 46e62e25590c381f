#include "MacHost/FocusReview/StatusFooterModel.hpp"

#include "Localization/Localized.hpp"

namespace MacHost {
namespace {

StatusFooterModel::Indicator indicator(std::string symbol, std::string name, bool ok, bool alwaysLabeled) {
    return StatusFooterModel::Indicator{
        .symbol = std::move(symbol),
        .name = name,
        .ok = ok,
        .alwaysLabeled = alwaysLabeled,
        .mark = ok ? StatusFooterModel::okMark : StatusFooterModel::warningMark,
        .toolTip = name,
        .accessibilityLabel = name,
        .accessibilityValue = Localization::localized(ok ? "正常" : "需要处理"),
    };
}

// The recording's name and state from the runtime's snapshot: a failure wins over running.
StatusFooterModel::Indicator recordingOf(const StatusFooterModel::Fields& fields) {
    if (fields.failure) return indicator("record.circle", Localization::localized("记录异常"), false, true);
    if (fields.running) return indicator("record.circle", Localization::localized("记录中"), true, true);
    return indicator("record.circle", Localization::localized("未在记录"), false, true);
}

}  // namespace

StatusFooterModel::StatusFooterModel(const Fields& fields)
    : accessibility(indicator("accessibility", Localization::localized("辅助功能"), fields.accessibilityGranted, false)),
      model(indicator("cpu", Localization::localized("端侧模型"), !fields.modelIssue.has_value(), false)),
      recording(recordingOf(fields)),
      modelToolTip(fields.modelIssue ? Intelligence::message(*fields.modelIssue) : model.name),
      separator("·"),
      menuToolTip(Localization::localized("设置…")),
      menuLabel(Localization::localized("更多")) {}

}  // namespace MacHost
