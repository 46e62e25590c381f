#pragma once

// The texts and icons of one line of an attempt list: the start time, the task's icon and title, the
// attempt's length and how it ended. A plain value; the AttemptRow widget draws it.

#include "Domain/Activity.hpp"
#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "MacHost/FocusReview/AttemptGlyph.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <optional>
#include <string>

namespace MacHost {

class AttemptRowModel {
public:
    using Attempt = Domain::FocusAnalysis::Attempt;
    using Outcome = Attempt::Outcome;

    struct Fields {
        Attempt attempt;
        std::optional<Domain::Activity::Task> task;       // the attempt's own task
        std::optional<Domain::Activity::Task> departure;  // the task of the attempt's departure
        Platform::Calendar calendar;
    };

    explicit AttemptRowModel(const Fields& fields);

    Outcome outcome;
    std::string startTime;  // "HH:mm" in the calendar's zone
    AttemptSource taskIcon;
    std::string title;
    std::string minutes;
    std::string resultText;
    AttemptGlyph resultIcon;
    std::string toolTip;
    std::string accessibilityLabel;
    std::string accessibilityValue;

    // How the attempt ended, in the interface language.
    static std::string resultTextOf(const Attempt& attempt);
    // The icon beside the result text.
    static AttemptGlyph resultIconOf(const Attempt& attempt, const std::optional<Domain::Activity::Task>& departure);
};

}  // namespace MacHost
