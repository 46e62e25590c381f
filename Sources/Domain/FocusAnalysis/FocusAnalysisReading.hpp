#pragma once

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Foundation/Instant.hpp"

namespace Domain {

// The version current when a subscription was made, and the later versions the reader announces
// for as long as the consumer iterates them. The reader owns the producing end of `changes`.
struct FocusAnalysis::Updates {
    Version version{};
    Platform::Stream<Version> changes{};
};

// Reads the inputs of day analyses. Called from concurrent tasks and the main thread;
// implementations serialise their own state.
class FocusAnalysisReading {
public:
    virtual ~FocusAnalysisReading() = default;

    // The inputs of `day` as stored at `at`. Fails with AnalysisNotReady while the data they are
    // made of is not yet complete, or with the implementation's own errors.
    virtual Platform::Awaitable<FocusAnalysis::Source> analysisSource(TimeRange day, Platform::Instant at) = 0;

    // The current version, without reading a source. Does not fail.
    virtual Platform::Awaitable<FocusAnalysis::Version> analysisVersion() = 0;

    // The current version and a new stream of later versions, one stream per call. Does not fail.
    virtual Platform::Awaitable<FocusAnalysis::Updates> analysisUpdates() = 0;
};

}  // namespace Domain
