#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace LocalStore {

// The schema version of a current file, kept in `user_version`.
inline constexpr std::int64_t currentSchemaVersion = 111;

// The interval payload's range and estimate, spelt as the interval listing indexes hold them: a
// query that spells them so reads them from the index.
inline constexpr std::string_view intervalRangeStart = "json_extract(CAST(payload AS TEXT),'$.range.start')";
inline constexpr std::string_view intervalRangeEnd = "json_extract(CAST(payload AS TEXT),'$.range.end')";
inline constexpr std::string_view intervalEstimated = "json_extract(CAST(payload AS TEXT),'$.estimated')";

// The listing indexes of the interval tables: by end, or by task and then end.
enum class IntervalListing { byEnd, byTask };

// One interval table read through its listing index ("activity_intervals INDEXED BY ...", or the
// playback table's).
std::string intervalListingSource(bool playback, IntervalListing listing);

// The activity and playback intervals as one relation through their listing indexes, activity rows
// first, with the columns id, task_id, start, end, range_start, range_end, estimated (0 for
// activity) and playback (0 or 1); the indexes hold every one of them. `condition`, when given,
// filters each of the two arms.
std::string intervalUnion(IntervalListing listing, std::string_view condition = {});

namespace DatabasePreparation {

// The fixed statements that create the persistent tables and indexes other than the semantic link
// tables, `observation_texts` and `assessment_results`, in the order they run.
const std::vector<std::string>& schema();

// The statements of `observation_texts` and `assessment_results`.
extern const std::string_view observationTextsStatement;
extern const std::string_view assessmentResultsStatement;

// The statements run on every open of a file at `version`: the semantic link tables (compact
// above version 107, legacy otherwise), `observation_texts`, `schema()` and `assessment_results`.
// At the current version and above, the statements of retired tables are left out, so that such a
// file never gets them back; below it every statement runs, so that the upgrade steps find the
// transitional tables until the retirement drops them.
std::vector<std::string> preparationList(std::int64_t version);

// The temporary table `task_reference_changes` and the temporary triggers that fill it, created on
// the store's connection after preparation.
const std::vector<std::string>& taskReferenceTracking();

// The messages of refused files (StoreError code 1).
inline constexpr std::string_view newerSchemaMessage = "Database schema is newer than this app";
inline constexpr std::string_view unrecognizedSchemaMessage = "Unrecognized database schema; no history was reset";
// The tables an unversioned file may hold and still count as empty.
inline constexpr std::array<std::string_view, 4> unversionedTables{"stream", "journal", "record", "evidence"};

}  // namespace DatabasePreparation
}  // namespace LocalStore
