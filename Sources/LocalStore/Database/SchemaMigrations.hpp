#pragma once

#include "Platform/Foundation/Instant.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace LocalStore {

class SQLite;

// The steps that bring a file to the current schema, run inside the first transaction of
// preparation.
namespace SchemaMigrations {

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
// these steps). A file at any other version is left as it is. Answers the version the file is at.
// A failing step rolls back only itself and throws. The file is current by then, so the next open
// does not take these steps up again: the store's regular retention passes delete the rest.
std::int64_t upgradeRetention(const std::filesystem::path& url, const semantic::ParserRegistry& registry,
                              const std::function<Platform::Instant()>& now);

// Runs every step that a file at `version` needs, in order, ending with the current schema (the
// caller then sets the version). `version` is one the version check accepted: 0, 100 to 110, or
// the current one. `diagnosticRetention` bounds the deadline given to raw batches of parsed frames;
// `registry` and `now` serve the task-object fill.
void runChain(SQLite& db, std::int64_t version, double diagnosticRetention, const semantic::ParserRegistry& registry,
              const std::function<Platform::Instant()>& now);

// Files before version 102 lack the sightings of video pages: every handled frame with a media mark
// but no playback start, whose stored fact names a semantic task with a page, gets its sighting, and
// the task is stored as of its newest such frame (rows already there are kept).
void fillVideoSightings(SQLite& db);

// Gives every task stored without an object one: what the frame of its latest interval (the largest
// frame of that interval's evidence) shows of it, else an object without page, address or kind. Runs
// in the chain and again, in a transaction of its own, on every open. Reads every interval once and
// the objects of all those frames in one go. A task, interval or evidence payload that does not
// decode fails it.
void fillTaskObjects(SQLite& db, const semantic::ParserRegistry& registry,
                     const std::function<Platform::Instant()>& now);

}  // namespace SchemaMigrations
}  // namespace LocalStore
