#pragma once

#include "Platform/Foundation/Instant.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LocalStore {

class FocusProofs;
class SQLValue;
class SQLite;

// What the store keeps and what it lets go.
//
// The store keeps at least the last day of frames, counted back from the newest one, and all of the
// derived history. A step deletes the oldest frames before a boundary that never cuts into work in
// progress, with their per-frame rows and the parse runs, item versions, contents and fallback texts
// that only they used. Tasks, sightings, intervals, attempts and their results are never deleted.
class Retention {
public:
    // Tables nothing reads any longer: the retirement step drops them, and a current file never gets
    // them back.
    static constexpr std::array<std::string_view, 3> retired{"interval_evidence", "sources", "actors"};

    // The per-frame tables, in the order a step empties them before the frames' own rows.
    static constexpr std::array<std::string_view, 7> perFrameTables{
        "observation_changes", "observation_media",
        "observation_selection", "observation_windows", "playback_projection", "raw_batches", "activity_facts"};

    // The frames a day before the newest one are the oldest a step may delete.
    static constexpr double keptSeconds = 86400;
    // Attempts closed less than this before the newest frame still need their frames.
    static constexpr double settlingSeconds = 3600;

    // Both must outlive the value; `proofs` settles closed attempts before their frames go.
    Retention(SQLite& db, FocusProofs& proofs) : db_(db), proofs_(proofs) {}

    // The instant (seconds since 1970) before which frames may be deleted: the newest frame before
    // the limit set by the newest frame a day back, the newest interval, the oldest pending frame and
    // the interval it may extend, the oldest unsettled open or recently closed attempt and the frame
    // still valid at its start, and the oldest change the activity projection has not consumed.
    // None when there is no frame or nothing before the limit.
    std::optional<double> boundary();

    // Settles the attempts closed at least an hour before the newest frame (as of `at`), then
    // deletes the oldest frames before the boundary, at most max(`frames`, 1), with everything only
    // they used. Answers the number of frames deleted. Runs inside the caller's write transaction;
    // an undecodable attempt payload throws.
    std::int64_t step(Platform::Instant at, std::int64_t frames);

    // The one-time retirement of a file brought to the current version, inside the caller's
    // transaction: makes sure of `assessment_results` and the indexes of fallback texts and item
    // contents, drops the full-text index of item versions and the retired tables, and rebuilds a
    // `task_sightings` table that still refers to `observations`, so that a sighting outlives its
    // frame.
    static void retireUnread(SQLite& db);

    // The id list parameter the statements expand with `json_each(?)`: one text, the JSON array of
    // the ids without spaces.
    static SQLValue list(const std::vector<std::int64_t>& ids);
    static SQLValue list(const std::vector<std::string>& ids);

private:
    SQLite& db_;
    FocusProofs& proofs_;
};

}  // namespace LocalStore
