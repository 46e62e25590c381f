// A realistic recorded day through the store: 12,000 batches three seconds apart with their parses,
// measured against a raw replay of the same writes, then the same day on top of 29 earlier days and
// the re-projection of a whole day, and the focus reads of that file.

#include "LocalStore/Store/RecordedDays.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace LocalStore::RecordedDays;

void report(benchmark::State& state, const DayRun& run) {
    state.counters["batches_per_s"] = dayBatches / run.storeSeconds;
    state.counters["rows_per_s"] = static_cast<double>(run.rows) / run.storeSeconds;
    state.counters["median_record_ms"] = median(run.recordMS);
    state.counters["stretch_end_record_ms"] = run.stretchEndMS;
    if (run.rawSeconds > 0) state.counters["store_over_raw"] = run.storeSeconds / run.rawSeconds;
}

// The day recorded into a fresh file, against the raw replay of its writes.
void recordDayOnFreshFile(benchmark::State& state) {
    const Day day = makeDay(20261213);
    for (auto _ : state) {
        Scratch scratch;
        Platform::ManualExecutor executor;
        auto store = openStore(scratch.directory / "activity.sqlite", executor);
        RawReplay replay(scratch.directory / "replay.sqlite");
        const DayRun run = recordDay(*store, day, 0, &replay);
        state.SetIterationTime(run.storeSeconds);
        report(state, run);
    }
}

// The day recorded onto 29 earlier days, then re-projected from its first change.
void recordDayOnThirtyDays(benchmark::State& state) {
    const Day day = makeDay(20261213);
    for (auto _ : state) {
        Scratch scratch;
        const std::filesystem::path path = scratch.directory / "activity.sqlite";
        {
            Platform::ManualExecutor executor;
            auto store = openStore(path, executor);
            recordDay(*store, day, 0, nullptr);
        }
        copyDaysBack(path, 29);
        Platform::ManualExecutor executor;
        auto store = openStore(path, executor);
        const std::int64_t firstChange = store->activityCursor().value_or(LocalStore::ObservationCursor{}).sequence;
        const DayRun run = recordDay(*store, day, 86400, nullptr);
        state.SetIterationTime(run.storeSeconds);
        report(state, run);

        // The second day re-projected from its first change.
        {
            LocalStore::SQLite db({.url = path, .readOnly = false, .busyTimeout = 2000});
            db.rows("UPDATE consumer_cursors SET sequence=? WHERE name='activity'", {SQLValue::integer(firstChange)});
        }
        const Clock::time_point start = Clock::now();
        store->recoverActivity();
        state.counters["reproject_day_s"] = seconds(Clock::now() - start);
    }
}

// Activity reads on the thirty-day file: the recorded day's listing and the last eight days' ranked
// listing through the listing reader, then the eight-day preview: first, repeated without change,
// and after one more recorded batch.
void activityReadsOnThirtyDays(benchmark::State& state) {
    const Day day = makeDay(20261213);
    for (auto _ : state) {
        Scratch scratch;
        const std::filesystem::path path = scratch.directory / "activity.sqlite";
        {
            Platform::ManualExecutor executor;
            auto store = openStore(path, executor);
            recordDay(*store, day, 0, nullptr);
        }
        copyDaysBack(path, 29);
        Platform::ManualExecutor executor;
        auto store = openStore(path, executor);
        const double dayLength = static_cast<double>(dayBatches) * spacing;
        const Platform::Instant end = dayStart + dayLength;
        const Domain::TimeRange recorded(dayStart, dayStart + 86400);
        const Domain::TimeRange eightDays(end - 691200, end);
        const auto timed = [](auto&& body) {
            const Clock::time_point start = Clock::now();
            body();
            return seconds(Clock::now() - start) * 1000;
        };

        const std::shared_ptr<LocalStore::ActivityListReader> reader = store->activityReader();
        state.counters["reader_day_listing_ms"] = timed([&] { benchmark::DoNotOptimize(reader->listing(recorded, end)); });
        state.counters["reader_ranked_8d_ms"] =
            timed([&] { benchmark::DoNotOptimize(reader->listing(eightDays, 20, {}, end)); });
        const double first = timed([&] { benchmark::DoNotOptimize(store->activityPreview(eightDays, end)); });
        std::size_t spans = 0;
        const double repeated = timed([&] { spans = store->activityPreview(eightDays, end).spans.size(); });
        state.counters["preview_spans"] = static_cast<double>(spans);
        {
            LocalStore::SQLite db({.url = path, .readOnly = true, .busyTimeout = 2000});
            state.counters["intervals_8d"] = static_cast<double>(
                db.rows("SELECT COUNT(*) AS n FROM activity_intervals WHERE end>? AND start<?",
                        {SQLValue::real(eightDays.start.unixSeconds()), SQLValue::real(eightDays.end.unixSeconds())})
                    .front()
                    .integer("n"));
        }
        std::mt19937 random(11);
        store->record(batchOf(day, 0, dayLength, random), parseOf(day, 0));
        const double afterBatch = timed([&] { benchmark::DoNotOptimize(store->activityPreview(eightDays, end)); });
        state.counters["preview_first_ms"] = first;
        state.counters["preview_repeat_ms"] = repeated;
        state.counters["preview_after_batch_ms"] = afterBatch;
        state.SetIterationTime(first / 1000);
    }
}

// Eight deep-work attempts on the recorded day, seven closed after 25 minutes and the last open, each
// anchored on the newest material with a task just before its start.
int saveAttempts(LocalStore::Store& store, double dayLength) {
    int saved = 0;
    for (int k = 0; k < 8; ++k) {
        const Platform::Instant start = dayStart + (dayLength / 8) * k + 600;
        std::optional<Domain::FocusInput::Context> anchor;
        for (const Domain::FocusInput::Context& context : store.focusContexts(start - 60, start, std::nullopt)) {
            if (context.taskID && !context.gap) anchor = context.recorded();
        }
        if (!anchor) continue;
        Domain::Assessment attempt({.id = "attempt-" + std::to_string(k),
                                    .anchor = *anchor,
                                    .cognition = {.demand = Domain::Cognition::Demand::demanding, .confidence = 0.9},
                                    .startedAt = start});
        if (k < 7) {
            attempt.closedAt = start + 1500;
            attempt.closure = Domain::Assessment::Closure::gap;
        }
        store.saveAssessment(attempt);
        ++saved;
    }
    return saved;
}

// Focus reads on the thirty-day file with eight attempts on the recorded day: the analysis source of
// that day on a freshly opened store and again with warm proofs, and the deep work of its last week.
void focusReadsOnThirtyDays(benchmark::State& state) {
    const Day day = makeDay(20261213);
    const double dayLength = static_cast<double>(dayBatches) * spacing;
    for (auto _ : state) {
        Scratch scratch;
        const std::filesystem::path path = scratch.directory / "activity.sqlite";
        {
            Platform::ManualExecutor executor;
            auto store = openStore(path, executor);
            recordDay(*store, day, 0, nullptr);
            state.counters["attempts"] = saveAttempts(*store, dayLength);
        }
        copyDaysBack(path, 29);
        Platform::ManualExecutor executor;
        auto store = openStore(path, executor);
        const Platform::Instant end = dayStart + dayLength;
        const Domain::TimeRange recorded(dayStart, dayStart + 86400);
        const Domain::TimeRange week(end - 604800, end);
        const auto timed = [](auto&& body) {
            const Clock::time_point start = Clock::now();
            body();
            return seconds(Clock::now() - start) * 1000;
        };
        std::size_t proofs = 0;
        std::size_t endings = 0;
        const double fresh = timed([&] {
            const Domain::FocusAnalysis::Source source = store->readAnalysisSource(recorded, end);
            proofs = source.proofs.size();
            endings = source.endings.size();
        });
        std::vector<double> warm;
        for (int i = 0; i < 5; ++i) {
            warm.push_back(timed([&] { benchmark::DoNotOptimize(store->readAnalysisSource(recorded, end)); }));
        }
        benchmark::DoNotOptimize(store->readDeepWork(week));
        std::vector<double> deepWork;
        for (int i = 0; i < 5; ++i) {
            deepWork.push_back(timed([&] { benchmark::DoNotOptimize(store->readDeepWork(week)); }));
        }
        state.counters["proofs"] = static_cast<double>(proofs);
        state.counters["endings"] = static_cast<double>(endings);
        state.counters["source_fresh_ms"] = fresh;
        state.counters["source_warm_ms"] = median(warm);
        state.counters["deep_work_week_warm_ms"] = median(deepWork);
        state.SetIterationTime(median(warm) / 1000);
    }
}

}  // namespace

BENCHMARK(recordDayOnFreshFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(recordDayOnThirtyDays)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(activityReadsOnThirtyDays)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(focusReadsOnThirtyDays)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
