#pragma once

#include "LocalStore/Database/SQLValue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace LocalStore {

class SQLite;

// Stores the fallback texts of frames (the visible text recorded beside their semantic items), each
// distinct text once in `observation_texts` under the SHA-256 digest of its UTF-8 bytes, and reads a
// frame's fallback text back.
//
// Remembers the text it interned last, so that consecutive frames with the same text cost neither a
// digest nor a lookup; the store forgets it whenever a write transaction rolls back, since the row
// may have gone with it. Used on the store's connection under the store's exclusion.
class ObservationTexts {
public:
    explicit ObservationTexts(SQLite& db) : db_(&db) {}

    // The row id of `text` cut before its first NUL, added when missing; none for a text that is
    // empty after the cut, which reads and writes nothing. A row found by the digest must hold the
    // same text: otherwise StoreError 19 "Observation text fingerprint collision".
    std::optional<std::int64_t> intern(std::string_view text);

    // The fallback text of an `observations` row: the interned text its `fallback_id` names
    // (StoreError 11 "Missing observation text" when there is none), else its inline `fallback`,
    // else the empty string.
    static std::string fallback(const SQLRow& row, SQLite& db);

    // Moves the inline fallback texts of older files into `observation_texts`, 512 frames at a time,
    // adding `observations.fallback_id` when missing.
    void upgrade();

    // Forgets the text interned last.
    void forget() { last_.reset(); }

private:
    struct Last {
        std::int64_t id = 0;
        std::string bytes;
    };

    SQLite* db_;
    std::optional<Last> last_;
};

}  // namespace LocalStore
