#pragma once

#include "Domain/Activity.hpp"
#include "Domain/Focus/DeepWork.hpp"
#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"
#include "FocusWidgets/Artwork.hpp"
#include "FocusWidgets/ChartSnapshot.hpp"
#include "Localization/Language.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>
#include <string>
#include <vector>

namespace FocusWidgets {

// Everything the widgets show, as the application publishes it in the snapshot file for the widget
// host to read.
struct StatisticsSnapshot {
    // The moment the snapshot describes: when the application built it.
    Platform::Instant updatedAt{};
    // The interface language chosen in the application; absent: the widgets follow the system.
    std::optional<Localization::Language> language{};
    // The glass; absent when the snapshot was built without activity spans.
    std::optional<Artwork> glass{};
    // The day's charts.
    std::optional<ChartSnapshot> charts{};
    // An already localised message the widgets lay over their content.
    std::optional<std::string> notice{};

    // Arguments of `withSpans`.
    struct SpanParameters {
        std::vector<Domain::DeepWork> works{};
        Platform::Instant at{};
        std::optional<Localization::Language> language{};
        std::optional<std::vector<Domain::Activity::Span>> spans{};
        bool running = false;
        std::optional<ChartSnapshot> charts{};
    };

    // Arguments of `withActivities`.
    struct ActivityParameters {
        std::vector<Domain::DeepWork> works{};
        Platform::Instant at{};
        std::optional<Localization::Language> language{};
        std::optional<std::vector<Domain::Activity::Interval>> activities{};
        bool running = false;
        std::optional<ChartSnapshot> charts{};
    };

    // A snapshot at `at`, without notice; with the glass of the spans at `at` in the current
    // calendar when spans are given.
    static StatisticsSnapshot withSpans(const SpanParameters& parameters);
    // The same with activity intervals, each taken as its span, in list order.
    static StatisticsSnapshot withActivities(const ActivityParameters& parameters);

    // Arguments of `make`.
    struct MakeParameters {
        // Must outlive the operation.
        Domain::FocusAnalysisReading& reader;
        std::vector<Domain::DeepWork> works{};
        std::vector<Domain::Activity::Span> spans{};
        Platform::Instant at{};
        std::optional<Localization::Language> language{};
        Platform::Calendar calendar;
        // Passed to the analysis: capture runs normally.
        bool healthy = false;
        // Deep work is running at `at`.
        bool running = false;
    };

    // Arguments of `makeFromActivities`: `make`'s, with activity intervals in place of spans.
    struct MakeFromActivitiesParameters {
        Domain::FocusAnalysisReading& reader;
        std::vector<Domain::DeepWork> works{};
        std::vector<Domain::Activity::Interval> activities{};
        Platform::Instant at{};
        std::optional<Localization::Language> language{};
        Platform::Calendar calendar;
        bool healthy = false;
        bool running = false;
    };

    // The application's snapshot at `at`: the charts of the day of `at` in `calendar`, read from
    // `reader` and projected without an instant; the glass of the spans at `at`, always, in the
    // current calendar whatever `calendar` is; no notice. Fails with the reader's failure, with
    // Platform::CancellationError when the task was cancelled after the read, and with
    // Domain::AnalysisNotReady when the reader's version moved while the analysis was computed.
    // (With g++ 12, make the operation in a statement of its own before awaiting it.)
    static Platform::Awaitable<StatisticsSnapshot> make(MakeParameters parameters);
    static Platform::Awaitable<StatisticsSnapshot> makeFromActivities(MakeFromActivitiesParameters parameters);

    // Whether both would show the same: language, notice, charts (without their `asOf`) and glass
    // (without its `updatedAt` and expiry instant) alike; `updatedAt` is not compared.
    bool hasSameContent(const StatisticsSnapshot& other) const;

    // All five fields; the notice by canonical equivalence.
    bool operator==(const StatisticsSnapshot& other) const;

    // {"updatedAt", "language"?, "glass"?, "charts"?, "notice"?} in this order, absent fields left
    // out. Fails with Platform::EncodingError for a number that is not finite anywhere. Reading
    // takes a null under an optional key as absent; a language code that is not one of the
    // interface languages fails as dataCorrupted.
    nlohmann::ordered_json toJson() const;
    static StatisticsSnapshot fromJson(const nlohmann::json& json);
};

}  // namespace FocusWidgets
