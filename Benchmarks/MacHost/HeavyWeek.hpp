#pragma once

// The review benchmarks' heavy day (20,000 spans over 500 tasks, 200 attempts proved), analysed once
// for the program, and an activity log model whose week holds seven such analysed days.

#include "Domain/FocusAnalysis/HeavyDay.hpp"
#include "MacHost/FocusReview/ActivityLogModel.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <map>
#include <memory>
#include <optional>

namespace Benchmarks {

inline const Domain::FocusAnalysis::Result& heavyDay() {
    static const Domain::FocusAnalysis::Result result =
        Domain::FocusAnalysis::project(Domain::AnalysisTesting::heavyDay(20000), std::nullopt, true);
    return result;
}

// An activity log model on the heavy day, hidden and unconnected, so that it never reads.
struct HeavyWeek {
    HeavyWeek() {
        log = MacHost::ActivityLogModel::make(main.executor(), clock, Platform::Calendar("UTC"));
        const MacHost::Diagnosis diagnosis(heavyDay());
        for (const Domain::TimeRange& day : log->days()) diagnoses.emplace(day.start, diagnosis);
        results.emplace(log->day->start, heavyDay());
    }
    ~HeavyWeek() {
        log.reset();
        main.drain();
    }
    // Publishes the week's analyses as a finished read does.
    void publish() {
        log->results = results;
        log->diagnoses = diagnoses;
    }

    Platform::ManualExecutor main;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = heavyDay().asOf, .executor = &main});
    std::shared_ptr<MacHost::ActivityLogModel> log;
    std::map<Platform::Instant, Domain::FocusAnalysis::Result> results;
    std::map<Platform::Instant, MacHost::Diagnosis> diagnoses;
};

}  // namespace Benchmarks
