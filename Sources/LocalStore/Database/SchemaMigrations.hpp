#pragma once

#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace LocalStore {

class SQLite;

// The steps that bring a file to the current schema, run inside the first transaction of
// preparation.
namespace SchemaMigrations {

// Whether this build can bring a file at `version` to the current one: an empty file (0), a file
// of version 107, 109 or 110, or a current one. Files at versions 100 to 106 need sighting,
// deadline, evidence and content upgrades that this build does not carry yet, and no file of
// version 108 has been tried; they are refused before anything is written.
bool canUpgrade(std::int64_t version);

// Brings a file of version 109 at `url` to version 110 in one transaction on a connection of its
// own: its inline fallback texts move into `observation_texts` and contents get their payload
// format. A file at any other version is left as it is. Answers the version the file is at.
std::int64_t upgradeSharedTexts(const std::filesystem::path& url);

// Frames one transaction of the retention after the version 110 upgrade deletes at most.
inline constexpr std::int64_t upgradeRetentionFrames = 20000;

// Brings a file of version 110 at `url` to the current version on a connection of its own: in one
// transaction the whole preparation list, the task-object fill, the retirement step and the new
// version; then, settling closed attempts first, retention steps of at most 20000 frames as of
// `now`, each committed on its own, until one deletes nothing (a file already current gets only
// these steps). A file at any other version is left as it is. Answers the version the file is at. A failing step rolls back only itself and throws;
// the next open completes the retention.
std::int64_t upgradeRetention(const std::filesystem::path& url, const std::function<Platform::Instant()>& now);

// Runs every step that a file at `version` needs, in order, ending with the current schema (the
// caller then sets the version). Throws StoreError 1 for a version `canUpgrade` refuses.
// `diagnosticRetention` bounds the deadline given to raw batches that had none.
void runChain(SQLite& db, std::int64_t version, double diagnosticRetention);

// Gives every task an object. Runs in the chain and again, in a transaction of its own, on every
// open.
void fillTaskObjects(SQLite& db);

}  // namespace SchemaMigrations
}  // namespace LocalStore
