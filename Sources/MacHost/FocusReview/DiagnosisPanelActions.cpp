#include "MacHost/FocusReview/DiagnosisPanelActions.hpp"

#include "MacHost/FocusReview/DiagnosisPanelModel.hpp"

#include <type_traits>
#include <variant>

namespace MacHost::DiagnosisPanelActions {

std::optional<std::string> noticeText(const std::optional<AppController::Notice>& notice) {
    if (!notice) return std::nullopt;
    return std::visit(
        [](const auto& value) -> std::string {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, AppController::Notice::Failure>) {
                return DiagnosisPanelModel::failureNotice(value.text);
            } else if constexpr (std::is_same_v<Value, AppController::Notice::Accessibility>) {
                return DiagnosisPanelModel::accessibilityNotice();
            } else {
                return DiagnosisPanelModel::modelNotice(value.issue);
            }
        },
        notice->value);
}

StatusFooterModel::Fields footerFields(const AppController& controller) {
    return {.accessibilityGranted = *controller.accessibilityGranted,
            .modelIssue = *controller.modelIssue,
            .running = controller.snapshot->running,
            .failure = controller.snapshot->failure};
}

void retry(AppController& controller) {
    if (controller.store()) {
        controller.focusAnalysis()->schedule(true);
    } else {
        controller.prepareStore();
    }
}

void openReview(AppController& controller) {
    controller.activityLog()->showToday();
    controller.settingsPage = SettingsPage::review;
    if (controller.showSettings) controller.showSettings();
}

}  // namespace MacHost::DiagnosisPanelActions
