#pragma once

#include <cstdint>

namespace LocalStore {

class SQLite;

// The steps that bring a file to the current schema, run inside the first transaction of
// preparation.
namespace SchemaMigrations {

// Whether this build can bring a file at `version` to the current one: an empty file (0) or a
// current one. Files at versions 100 to 110 need sighting, evidence and retention upgrades that this
// build does not carry yet; they are refused before anything is written.
bool canUpgrade(std::int64_t version);

// Runs every step that a file at `version` needs, in order, ending with the current schema (the
// caller then sets the version). Throws StoreError 1 for a version `canUpgrade` refuses.
// `diagnosticRetention` bounds the deadline given to raw batches that had none.
void runChain(SQLite& db, std::int64_t version, double diagnosticRetention);

// Gives every task an object. Runs in the chain and again, in a transaction of its own, on every
// open.
void fillTaskObjects(SQLite& db);

}  // namespace SchemaMigrations
}  // namespace LocalStore
