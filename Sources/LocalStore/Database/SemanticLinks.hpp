#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace LocalStore {

class SQLite;

// The semantic link tables: parse runs, the item versions they hold, the items of each run, and
// (in older files) the source nodes of each item and one actor per version.
//
// The compact form keys runs and versions by an integer `sequence` and refers to them by it; the
// legacy form of older files keys them by their text id.
class SemanticLinks {
public:
    // The prefixes the link tables are created under: the live tables and the compaction's copies.
    static constexpr std::string_view livePrefix = "";
    static constexpr std::string_view compactPrefix = "compact_";

    // The five statements that create `parse_runs`, `item_versions`, `run_items`, `sources` and
    // `actors` in the compact or the legacy form, each table name carrying `prefix`. The prefix
    // must be `livePrefix` or `compactPrefix` (std::invalid_argument otherwise): table names are
    // spliced into the statements.
    static std::vector<std::string> schema(bool compact, std::string_view prefix);

    explicit SemanticLinks(SQLite& db) : db_(db) {}

    // Rebuilds legacy link tables in the compact form, inside the caller's transaction, keeping
    // every row: runs and versions get their legacy row ids as `sequence`, and the rows that refer
    // to them refer to those. Does nothing when the tables are compact already. A row whose run or
    // version is missing fails with StoreError 19 "Missing semantic link during upgrade: <table>";
    // any broken reference afterwards with StoreError 19 "Invalid semantic reference after upgrade".
    // The connection's `legacy_alter_table` setting is restored on every exit.
    void upgrade();

private:
    void rebuild();

    SQLite& db_;
};

}  // namespace LocalStore
