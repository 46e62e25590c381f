#pragma once

#include <array>
#include <string_view>

namespace LocalStore {

class SQLite;

// What the store keeps and what it lets go.
class Retention {
public:
    // Tables nothing reads any longer: the retirement step drops them, and a current file never gets
    // them back.
    static constexpr std::array<std::string_view, 3> retired{"interval_evidence", "sources", "actors"};

    // The one-time retirement of a file brought to the current version, inside the caller's
    // transaction: makes sure of `assessment_results` and the indexes of fallback texts and item
    // contents, drops the full-text index of item versions and the retired tables, and rebuilds a
    // `task_sightings` table that still refers to `observations`, so that a sighting outlives its
    // frame.
    static void retireUnread(SQLite& db);
};

}  // namespace LocalStore
