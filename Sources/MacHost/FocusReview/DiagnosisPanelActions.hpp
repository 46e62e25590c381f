#pragma once

// What the diagnosis panel reads of the application controller and what its buttons ask of it:
// the notice's text, the footer's fields, the retry and the opening of the review. Main thread only.

#include "MacHost/Composition/AppController.hpp"
#include "MacHost/FocusReview/StatusFooterModel.hpp"

#include <optional>
#include <string>

namespace MacHost::DiagnosisPanelActions {

// A failure's own text unchanged, the missing permission, or the model's issue with its message;
// none without a notice.
std::optional<std::string> noticeText(const std::optional<AppController::Notice>& notice);

// The permission, the model's availability and the runtime's latest snapshot.
StatusFooterModel::Fields footerFields(const AppController& controller);

// An immediate read of the feed when the store is open; else the store's preparation, and the feed
// is left alone.
void retry(AppController& controller);

// Shows today in the activity log, selects the review page, then shows the settings window when
// the controller has a way to.
void openReview(AppController& controller);

}  // namespace MacHost::DiagnosisPanelActions
