#pragma once

#include "Domain/Focus/DeepWork.hpp"
#include "Domain/Focus/Evaluation.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Concurrency/Awaitable.hpp"

#include <vector>

namespace Domain {

// Reads the deep work and the evaluations of a time range. An attempt overlaps a range when it
// started strictly before the range's end and is still open or closed strictly after its start.
// A failure is thrown from the awaited operation, with no partial list.
class FocusReading {
public:
    virtual ~FocusReading() = default;

    // The deep-work pieces of every overlapping attempt, proved through the range's end and cut to
    // the range; ordered by start. No piece reaches outside the range.
    virtual Platform::Awaitable<std::vector<DeepWork>> deepWork(TimeRange range) = 0;

    // The evaluations of the overlapping attempts, proved through the range's end; ordered by the
    // attempts' start, then id.
    virtual Platform::Awaitable<std::vector<Evaluation>> evaluations(TimeRange range) = 0;
};

}  // namespace Domain
