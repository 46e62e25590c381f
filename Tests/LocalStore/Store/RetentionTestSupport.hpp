#pragma once

#include "LocalStore/Database/Retention.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace LocalStore::Testing {

// Seconds since 1970 of the scenes' first frame, and an hour.
// It lies after the fixture clock's now, so that a reopened store keeps the scene's raw batches.
constexpr double sceneStart = 1.7e9;
constexpr double hour = 3600;

// A store whose rows are written directly, so that each case of retention can be laid out exactly.
struct RetentionScene : StoreFixture {
    RetentionScene() {
        retainRawForDiagnostics = true;
        store = open();
    }

    std::shared_ptr<Store> store;

    SQLite& db() { return StoreProbe::db(*store); }
    FocusProofs& proofs() { return StoreProbe::proofs(*store); }

    // A frame `hours` after the scene's start, valid ten seconds, with its change row (sequence =
    // id) already consumed by the activity projection.
    void frame(std::int64_t id, double hours, std::optional<std::string> run = std::nullopt,
               std::optional<std::int64_t> fallback = std::nullopt, const std::string& status = "handled") {
        const double at = sceneStart + hours * hour;
        db().rows("INSERT INTO observations(id,batch_id,at,valid_through,window,window_id,status,run_id,interactions,"
                  "gaps,fallback,fallback_id) VALUES(?,?,?,?,'w','wid',?,?,x'5b5d',x'5b5d','',?)",
                  {SQLValue::integer(id), SQLValue::text("b" + std::to_string(id)), SQLValue::real(at),
                   SQLValue::real(at + 10), SQLValue::text(status), run ? SQLValue::text(*run) : SQLValue::null(),
                   fallback ? SQLValue::integer(*fallback) : SQLValue::null()});
        db().rows("INSERT INTO observation_changes(seq,frame_id,revision) VALUES(?,?,0)",
                  {SQLValue::integer(id), SQLValue::integer(id)});
        db().rows("INSERT INTO consumer_cursors(name,sequence) VALUES('activity',?) ON CONFLICT(name) DO UPDATE SET "
                  "sequence=MAX(sequence,excluded.sequence)",
                  {SQLValue::integer(id)});
    }

    // Every frame's per-frame rows: media, selection, window, playback projection, raw batch with
    // its deadline, and facts.
    void perFrameRows(std::int64_t id) {
        const std::vector<SQLValue> frame{SQLValue::integer(id)};
        for (const char* statement :
             {"INSERT INTO observation_media(frame_id,playback_start) VALUES(?,NULL)",
              "INSERT INTO observation_selection(frame_id,versions) VALUES(?,x'5b5d')",
              "INSERT INTO observation_windows(frame_id,title) VALUES(?,'t')",
              "INSERT INTO playback_projection(frame_id,revision) VALUES(?,0)",
              "INSERT INTO raw_batches(frame_id,payload) VALUES(?,x'7b7d')",
              "INSERT INTO raw_expiries(frame_id,expires_at,attempts) VALUES(?,1700000100,0)",
              "INSERT INTO activity_facts(frame_id,payload) VALUES(?,x'7b7d')"}) {
            db().rows(statement, frame);
        }
    }

    // The rows of every table retention touches or must keep, as SQL literals by table.
    std::map<std::string, std::vector<std::string>> snapshot() { return snapshotOf(db()); }

    static std::map<std::string, std::vector<std::string>> snapshotOf(SQLite& db) {
        std::map<std::string, std::vector<std::string>> tables;
        for (const char* table :
             {"observations", "observation_changes", "observation_media", "observation_selection",
              "observation_windows", "playback_projection", "raw_batches", "raw_expiries", "activity_facts",
              "parse_runs", "run_items", "item_versions", "semantic_contents", "observation_texts", "tasks",
              "task_sightings", "activity_intervals", "assessments", "assessment_results", "consumer_cursors"}) {
            tables[table] = quotedRows(db, columnsOf(db, table), std::string("FROM ") + table + " ORDER BY rowid");
        }
        return tables;
    }
};

// The scene of a step with dependants. Frames 1 (0 h), 2 (1 h), 3 (2 h) and 4 (50 h): the boundary
// is frame 3's instant, so frames 1 and 2 go.
//   runs: r1 shared by frames 1 and 3, r2 only frame 2's, r3 frame 4's;
//   versions: 1 (r1, content 3), 2 and 3 (r2 only), 4 (r3), 5 (r2 and r3);
//   contents: 1 only in version 2, 2 in versions 3 and 4, 3 in version 5;
//   fallback texts: 1 only frame 1's, 2 frames 2's and 4's;
//   frame 1 has a task sighting and every frame to go has every per-frame row.
inline void layDependants(RetentionScene& scene) {
    SQLite& db = scene.db();
    for (const char* statement :
         {"INSERT INTO observation_texts(id,fingerprint,text) VALUES(1,x'01','one'),(2,x'02','two')",
          "INSERT INTO parse_runs(sequence,id,status) VALUES(1,'r1','handled'),(2,'r2','handled'),(3,'r3','handled')",
          "INSERT INTO semantic_contents(id,fingerprint,payload) VALUES(1,x'01',x'7b7d'),(2,x'02',x'7b7d'),"
          "(3,x'03',x'7b7d')",
          "INSERT INTO item_versions(sequence,id,entity_id,content_id,payload) VALUES(1,'v1','e',3,x'7b7d'),"
          "(2,'v2','e',1,x'7b7d'),(3,'v3','e',2,x'7b7d'),(4,'v4','e',2,x'7b7d'),(5,'v5','e',3,x'7b7d')",
          "INSERT INTO run_items(run_id,ordinal,local_id,parent_id,version_id) VALUES(1,0,'a',NULL,1),"
          "(2,0,'a',NULL,2),(2,1,'b',NULL,3),(2,2,'c',NULL,5),(3,0,'a',NULL,4),(3,1,'c',NULL,5)"}) {
        db.rows(statement);
    }
    db.rows(insertStoredTask("t"));
    scene.frame(1, 0, "r1", 1);
    scene.frame(2, 1, "r2", 2);
    scene.frame(3, 2, "r1");
    scene.frame(4, 50, "r3", 2);
    scene.perFrameRows(1);
    scene.perFrameRows(2);
    db.rows("INSERT INTO task_sightings(frame_id,task_id,at,captured_at) VALUES(1,'t',1700000000,1)");
}

}  // namespace LocalStore::Testing
