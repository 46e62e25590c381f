#pragma once

#include "Domain/Activity.hpp"
#include "Domain/ActivityReading.hpp"
#include "Domain/TimeRange.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace LocalStore {

// One read of the activity timeline of a range: its activity and playback spans cut to the range and
// to `at`, the tasks they and the range's sightings refer to (ascending id), each task's latest
// sighting, and what the read saw.
struct ActivityListing {
    std::vector<Domain::Activity::Span> spans{};
    std::vector<Domain::Activity::Task> tasks{};
    Platform::Instant at{};
    // The projection's cursor sequence when the listing was read; 0 without a cursor.
    std::int64_t revision = 0;
    std::vector<Domain::Activity::Sighting> sightings{};
    double readMS = 0;
    // First and last activity instant of the window; only the ranked listing fills it.
    std::optional<Domain::TimeRange> extent{};
    // Only the ranked listing sets it: more tasks were active than its limit.
    bool hasMore = false;
};

// The statements that build listings from the projected tables, on a connection owned by the caller.
// Start, end and sighting instants of the rows are seconds since 1970; payload ranges and
// `captured_at` are seconds since 2001; every bound is bound in its column's unit. Statement failures
// are the connection's StoreErrors; a task payload that does not decode fails the call.
class ActivityListingQueries {
public:
    ActivityListingQueries(SQLite& db, const semantic::ParserRegistry& registry) : db_(&db), registry_(&registry) {}

    // The spans of the whole range (read in pages of 10000) in start and id order, the sightings and
    // tasks of the range, in one deferred read transaction.
    ActivityListing listing(const Domain::TimeRange& range, Platform::Instant at) const;
    // The spans and sightings of the `limit` (at least 1) most recently active tasks of the range cut
    // at `at`, plus the tasks of `including`; with the extent of all activity of that window.
    ActivityListing listing(const Domain::TimeRange& range, std::int64_t limit, const std::set<std::string>& including,
                            Platform::Instant at) const;
    // The stored tasks among `ids`, presented, ascending by id. An empty set reads nothing.
    std::vector<Domain::Activity::Task> tasks(const std::set<std::string>& ids) const;
    // The spans of `query` in start and id order, cut to its range and to before `at`.
    std::vector<Domain::Activity::Span> spans(const Domain::IntervalQuery& query, Platform::Instant at) const;
    // The `limit` most recent spans of `range`, oldest first, cut to the range and to before `at`.
    std::vector<Domain::Activity::Span> recentSpans(const Domain::TimeRange& range, std::int64_t limit,
                                                    Platform::Instant at) const;

private:
    std::int64_t revision() const;

    SQLite* db_;
    const semantic::ParserRegistry* registry_;
};

// Serves listings from a read-only connection of its own, so its reads never wait for the store's
// writes. One call runs at a time; each listing is one deferred read transaction.
class ActivityListReader {
public:
    // Opens `url` read-only (busy timeout 2000 ms, temporary tables in memory, an 8 MiB page cache)
    // and requires the store's prepared schema: any other user version fails with code 12.
    ActivityListReader(const std::filesystem::path& url, semantic::ParserRegistry registry);

    ActivityListing listing(const Domain::TimeRange& range, Platform::Instant at);
    ActivityListing listing(const Domain::TimeRange& range, std::int64_t limit, const std::set<std::string>& including,
                            Platform::Instant at);

private:
    std::mutex mutex_;
    SQLite db_;
    semantic::ParserRegistry registry_;
};

}  // namespace LocalStore
