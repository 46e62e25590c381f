#pragma once

#include "LocalStore/Database/SQLValue.hpp"
#include "LocalStore/Frames/FrameObjects.hpp"
#include "LocalStore/Frames/Observation.hpp"
#include "LocalStore/Frames/ObservationCursor.hpp"
#include "LocalStore/Frames/ObservationPage.hpp"
#include "LocalStore/Frames/SemanticFrameContext.hpp"
#include "LocalStore/Frames/SemanticVersion.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace LocalStore {

class SQLite;

// The read side of the store for stored frames: builds observations from `observations` rows, serves
// the change feed (`observation_changes` joined with each frame's current row), single frames, the
// semantic context of handled frames and the objects of many frames at once.
//
// Holds only the store's connection; used under the store's exclusion, inside or outside a write
// transaction (inside one it sees that transaction's rows). Reads change nothing. Every statement
// failure is the connection's StoreError and every JSON column that does not decode the decoder's
// error; nothing is returned in part.
class EvidenceQueries {
public:
    // The most rows one page of the feed holds.
    static constexpr std::int64_t pageLimit = 1000;

    explicit EvidenceQueries(SQLite& db) : db_(&db) {}

    // The observation of a row holding every column of `observations`, under `sequence`.
    Observation observation(const SQLRow& row, std::int64_t sequence) const;

    // The change rows after `cursor` (from the start without one), at most `limit` clamped to
    // 1...1000, each as its frame in its current state under the row's sequence. The page's cursor
    // is the last row's sequence, or the cursor passed in when there is no row.
    ObservationPage changes(const std::optional<ObservationCursor>& cursor, std::int64_t limit) const;

    // The frame read directly (sequence 0); none without a row.
    std::optional<Observation> observation(std::int64_t frameID) const;

    // The semantic context of a handled frame; none when the frame is missing or not handled. A
    // handled frame without an application fails with the decoder's error.
    std::optional<SemanticFrameContext> context(std::int64_t frameID) const;

    // The objects of the stored frames among `frameIDs`, two statements for any number of frames;
    // an empty set runs none.
    std::unordered_map<std::int64_t, FrameObjects> objects(const std::unordered_set<std::int64_t>& frameIDs) const;

    // The items of the parse run `run`, children included, in run order; none without a run.
    std::vector<SemanticVersion> versions(const std::optional<std::string>& run) const;

private:
    SQLite* db_;
};

}  // namespace LocalStore
