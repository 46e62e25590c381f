// The attempt chart's costs: the timeline's model for a day of 60 attempts (target at most 50 µs)
// and the first paint of the popover's chart of five attempts at pixel ratio 2, made, laid out and
// drawn (target at most 8 ms).

#include "MacHost/FocusReview/AttemptChart.hpp"
#include "MacHost/FocusReview/AttemptTimelineModel.hpp"
#include "OffscreenApplication.hpp"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

using Attempt = Domain::FocusAnalysis::Attempt;
using Outcome = Attempt::Outcome;

// 2026-12-14 00:00 UTC.
constexpr Platform::Instant midnight = Platform::Instant::fromUnix(1797206400);

// `count` attempts from 07:00, one every 11 minutes, of 3 to 40 minutes, every outcome in turn;
// the interrupted ones went to Safari.
std::vector<Attempt> attemptsOfADay(int count) {
    static constexpr std::array outcomes = {Outcome::deepWork, Outcome::interrupted, Outcome::short_, Outcome::away,
                                            Outcome::judging,  Outcome::pending,     Outcome::unconfirmed};
    std::vector<Attempt> attempts;
    for (int i = 0; i < count; ++i) {
        Attempt attempt;
        attempt.id = "attempt-" + std::to_string(i);
        attempt.startedAt = midnight + 7 * 3600.0 + i * 660.0;
        attempt.seconds = 180.0 + (i * 337) % 2220;
        attempt.outcome = outcomes[static_cast<std::size_t>(i) % outcomes.size()];
        attempt.app = "Code";
        attempt.title = "Task " + std::to_string(i);
        attempt.taskID = "task-" + std::to_string(i % 12);
        if (attempt.outcome == Outcome::interrupted) {
            attempt.departure = Attempt::Departure{.app = "Safari", .title = "News", .taskID = "task-web"};
        }
        attempts.push_back(std::move(attempt));
    }
    return attempts;
}

void BM_AttemptTimelineModel(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("AttemptChart");
    const std::vector<Attempt> attempts = attemptsOfADay(60);
    const MacHost::AttemptTimelineModel::Fields fields{
        .attempts = attempts,
        .marked = {attempts[57].id, attempts[58].id, attempts[59].id},
        .now = attempts.back().startedAt + 3000,
        .calendar = Platform::Calendar("Europe/Berlin"),
        .departure = [](const Attempt&) { return std::optional<Domain::Activity::Task>(); },
        .live = true};
    for (auto _ : state) {
        const MacHost::AttemptTimelineModel model(fields, 368);
        benchmark::DoNotOptimize(model.bars.data());
    }
}
BENCHMARK(BM_AttemptTimelineModel)->Unit(benchmark::kMicrosecond);

void BM_AttemptChartFirstPaint(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("AttemptChart");
    MacHost::Diagnosis diagnosis;
    diagnosis.attempts = attemptsOfADay(5);
    std::vector<Domain::Activity::Task> tasks(12);
    for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i].id = "task-" + std::to_string(i);
    for (auto _ : state) {
        MacHost::AttemptChart chart({.diagnosis = diagnosis,
                                     .tasks = tasks,
                                     .now = midnight + 8 * 3600.0,
                                     .calendar = Platform::Calendar("Europe/Berlin"),
                                     .open = [] {}},
                                    nullptr, nullptr);
        chart.resize(386, chart.height());
        QImage image(chart.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AttemptChartFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
