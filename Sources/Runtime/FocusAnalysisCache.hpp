#pragma once

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "Domain/FocusAnalysis/FocusAnalysisReading.hpp"
#include "Domain/TimeRange.hpp"
#include "Platform/Concurrency/Actor.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Runtime {

// The last analysed day between the focus review pages and the store: its source (while its
// estimated size fits the byte budget) and its last result. A load of the held day at an unchanged
// store version only projects the held source again; loads of one day share one store read, which
// runs in its own task so that a caller's cancellation never stops it. A result built from data that
// changed while it was being built is refused with AnalysisNotReady.
class FocusAnalysisCache : public Platform::Actor, public std::enable_shared_from_this<FocusAnalysisCache> {
public:
    // The reads run on `executor`.
    static std::shared_ptr<FocusAnalysisCache> create(std::shared_ptr<Domain::FocusAnalysisReading> reader,
                                                      std::uint64_t budget, const Platform::Executor& executor);

    // Reads started, loads answered from the held source, sources not held because of the budget
    // plus reclaims, loads refused because the store changed or their read was superseded.
    std::int64_t builds() const { return builds_; }
    std::int64_t hits() const { return hits_; }
    std::int64_t evictions() const { return evictions_; }
    std::int64_t discarded() const { return discarded_; }

    // Exactly what the reader's analysisUpdates() gives.
    Platform::Awaitable<Domain::FocusAnalysis::Updates> updates();

    // The analysis of `day` at `at`. `calendar` names the calendar and time zone the day was cut
    // with ("<calendar id>:<zone id>"); `healthy` whether recording works normally (while it does
    // not, a held day stays at the instant it showed last). Fails with AnalysisNotReady when the
    // store changed meanwhile or the read was superseded (try again), with CancellationError when
    // the caller was cancelled, or with the read's failure.
    Platform::Awaitable<Domain::FocusAnalysis::Result> load(Domain::TimeRange day, Platform::Instant at,
                                                            std::string calendar, bool healthy);

    // Forgets the held day (counted as an eviction, also when nothing was held). A read in flight
    // goes on and fills the cache again when a load completes with it.
    Platform::Awaitable<void> reclaim();

    // Cancels the read in flight, if any, and forgets it.
    Platform::Awaitable<void> cancel();

    struct Key {
        Platform::Instant start{};
        Platform::Instant end{};
        std::string calendar{};
        bool operator==(const Key&) const = default;
    };

    FocusAnalysisCache(std::shared_ptr<Domain::FocusAnalysisReading> reader, std::uint64_t budget,
                       const Platform::Executor& executor);

private:
    struct Request {
        Platform::Uuid id{};
        Key key{};
        Platform::Task<Domain::FocusAnalysis::Source> task{};
    };

    static Platform::Awaitable<Domain::FocusAnalysis::Result> loadHere(std::shared_ptr<FocusAnalysisCache> self,
                                                                       Domain::TimeRange day, Platform::Instant at,
                                                                       Key key, bool healthy);
    // Step 10 of a miss: the held result still current for `key`, or the failure passed on.
    static Platform::Awaitable<Domain::FocusAnalysis::Result> recover(std::shared_ptr<FocusAnalysisCache> self,
                                                                      std::exception_ptr failure, Key key,
                                                                      Platform::Uuid id, Platform::Instant at,
                                                                      bool healthy);
    static Platform::Awaitable<Domain::FocusAnalysis::Source> read(
        std::shared_ptr<Domain::FocusAnalysisReading> reader, Domain::TimeRange day, Platform::Instant at);

    std::shared_ptr<Domain::FocusAnalysisReading> reader_;
    std::uint64_t budget_;
    Platform::Executor readExecutor_;
    std::optional<Domain::FocusAnalysis::Source> source_;
    std::optional<Domain::FocusAnalysis::Result> result_;
    std::optional<Key> key_;
    std::optional<Request> request_;
    std::atomic<std::int64_t> builds_{0};
    std::atomic<std::int64_t> hits_{0};
    std::atomic<std::int64_t> evictions_{0};
    std::atomic<std::int64_t> discarded_{0};
};

}  // namespace Runtime
