#pragma once

// The heavy day's widget snapshot: the generated day (UTC, the reference day) as the store serves
// it, with eight such days of spans for the glass and one piece of deep work per attempt of each day.
// For the benchmarks of the snapshot file and of the widget host's timeline requests.

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "FocusWidgets/WidgetTestSupport.hpp"

#include <string>
#include <vector>

namespace FocusWidgets::Testing {

struct HeavySnapshotInputs {
    MemoryAnalysisReading reader;
    std::vector<Domain::Activity::Span> spans;
    std::vector<Domain::DeepWork> works;
    Instant at;

    explicit HeavySnapshotInputs(std::size_t spansPerDay) {
        reader.stored = Domain::AnalysisTesting::heavyDay(spansPerDay);
        reader.version = reader.stored.version;
        at = reader.stored.asOf;
        for (int day = -7; day <= 0; ++day) {
            const double shift = day * 86400.0;
            for (const Domain::Activity::Span& span : reader.stored.foreground) {
                Domain::Activity::Span moved = span;
                moved.id = std::to_string(day) + "/" + span.id;
                moved.range = {span.range.start + shift, span.range.end + shift};
                spans.push_back(std::move(moved));
            }
            for (const Domain::Evaluation& proof : reader.stored.proofs) {
                if (proof.coverage().empty()) continue;
                const Domain::TimeRange& first = proof.coverage().front();
                works.push_back(Domain::DeepWork({.id = std::to_string(day) + "/" + proof.assessment().id,
                                                  .range = {first.start + shift, first.end + shift}}));
            }
        }
    }

    StatisticsSnapshot make() {
        auto making = StatisticsSnapshot::make({.reader = reader,
                                                .works = works,
                                                .spans = spans,
                                                .at = at,
                                                .language = Localization::Language::english,
                                                .calendar = Platform::Calendar("UTC"),
                                                .healthy = true,
                                                .running = true});
        return settled(std::move(making)).get();
    }
};

}  // namespace FocusWidgets::Testing
