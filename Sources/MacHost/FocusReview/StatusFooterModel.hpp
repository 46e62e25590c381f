#pragma once

// What the diagnosis panel's last line shows: the accessibility permission, the on-device model and
// the recording, each with its symbol, name and a check or warning mark, and the menu button. The
// full line names all three; the compact one, for when the full one does not fit, names only the
// recording. A plain value of the controller's published state; the StatusFooter widget draws it.

#include "Intelligence/ModelAvailabilityIssue.hpp"

#include <optional>
#include <string>

namespace MacHost {

class StatusFooterModel {
public:
    struct Fields {
        bool accessibilityGranted = false;
        std::optional<Intelligence::ModelAvailabilityIssue> modelIssue{};
        // Of the runtime's latest snapshot.
        bool running = false;
        std::optional<std::string> failure{};

        bool operator==(const Fields&) const = default;
    };

    struct Indicator {
        std::string symbol;
        std::string name;
        bool ok = false;
        // Named in the compact line too.
        bool alwaysLabeled = false;
        // "checkmark" in `good` when ok, else "exclamationmark.triangle.fill" in `coral`.
        std::string mark;
        std::string toolTip;
        std::string accessibilityLabel;
        // "正常" or "需要处理".
        std::string accessibilityValue;

        bool operator==(const Indicator&) const = default;
    };

    explicit StatusFooterModel(const Fields& fields);

    Indicator accessibility;
    Indicator model;
    Indicator recording;
    // Around the model indicator: the issue's message, else the indicator's name.
    std::string modelToolTip;
    // The same in every language: no text table has it.
    std::string separator;

    std::string menuToolTip;
    std::string menuLabel;

    static constexpr const char* menuIdentifier = "tolvi.settings";
    static constexpr const char* menuSymbol = "gearshape";
    static constexpr const char* okMark = "checkmark";
    static constexpr const char* warningMark = "exclamationmark.triangle.fill";
};

}  // namespace MacHost
