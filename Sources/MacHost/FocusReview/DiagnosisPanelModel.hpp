#pragma once

// What the popover's diagnosis panel shows for the feed's published state and the controller's
// notice: its shape (with a result, or without one: failure row or loading bars), the header's
// count, status and flow or empty text, the three figures of the day, the notice text, and the
// inputs of the attempt chart and the source table. A plain value; the DiagnosisPanel widget draws
// it.

#include "Domain/Activity.hpp"
#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Intelligence/ModelAvailabilityIssue.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"
#include "MacHost/FocusReview/SourceTableModel.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {

class DiagnosisPanelModel {
public:
    struct Fields {
        // The feed's value; null while it holds none. Read during construction only.
        const Domain::FocusAnalysis::Result* value = nullptr;
        bool failed = false;
        bool stale = false;
        // The feed's calendar: the day's diagnosis, the chart and the source table.
        Platform::Calendar calendar;
        // The text of the controller's notice; none: no notice view.
        std::optional<std::string> notice{};
    };

    enum class Shape { result, failure, loading };
    // The header's right end: nothing, the "重试" link, or the status text.
    enum class Status { none, retry, text };

    struct Figure {
        std::string symbol;
        std::string title;
        std::string value;
        std::string help;
        bool operator==(const Figure&) const = default;
    };

    explicit DiagnosisPanelModel(const Fields& fields);

    Shape shape = Shape::loading;
    // Present with a result.
    std::optional<Diagnosis> diagnosis;

    // The deep-work count ("%lld"), or "—" without a diagnosis.
    std::string count;
    std::string countCaption;
    Status status = Status::none;
    // "重试", "正在更新" or "截至 HH:mm" in the current zone.
    std::string statusText;
    // With a diagnosis: whether the attempt flow is drawn (attempts of any outcome), else the empty
    // text in its place.
    bool flow = false;
    std::optional<std::string> noAttempts;
    std::array<Figure, 3> figures;

    std::optional<std::string> notice;

    // The attempt chart's inputs: the allocated tasks in order and the result's instant.
    std::vector<Domain::Activity::Task> tasks;
    Platform::Instant now{};
    Platform::Calendar calendar;
    // The source table's inputs (the diagnosis's sources, limit 3, clock times).
    SourceTableModel::Fields sources;

    // The placeholder card's texts.
    std::string failureText;
    std::string retryText;
    std::string loadingLabel;

    // The notice texts: a failure's own text unchanged, the missing permission, the model's issue.
    static std::string failureNotice(std::string text) { return text; }
    static std::string accessibilityNotice();
    static std::string modelNotice(Intelligence::ModelAvailabilityIssue issue);

    bool operator==(const DiagnosisPanelModel&) const = default;

    static constexpr int sourceLimit = 3;
    static constexpr double flowWidth = 374;
    static constexpr int loadingBars = 3;
    static constexpr double loadingBarHeight = 40;
    static constexpr double width = 418;
    static constexpr const char* identifier = "tolvi.diagnosis";
};

}  // namespace MacHost
