#include "LocalStore/Database/Retention.hpp"

#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "LocalStore/Focus/FocusProofs.hpp"

#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <set>

namespace LocalStore {

namespace {

// The first column of the first row as seconds: a real unchanged, an integer converted, anything
// else or no row none.
std::optional<double> value(SQLite& db, std::string_view sql, const std::vector<SQLValue>& arguments = {}) {
    const auto rows = db.rows(sql, arguments);
    if (rows.empty()) return std::nullopt;
    const SQLValue* found = rows.front().value("v");
    if (!found) return std::nullopt;
    if (const double* real = found->asReal()) return *real;
    if (const std::int64_t* integer = found->asInteger()) return static_cast<double>(*integer);
    return std::nullopt;
}

template <class T>
std::vector<T> sorted(const std::set<T>& values) {
    return std::vector<T>(values.begin(), values.end());
}

}  // namespace

SQLValue Retention::list(const std::vector<std::int64_t>& ids) {
    nlohmann::json array = nlohmann::json::array();
    for (std::int64_t id : ids) array.push_back(id);
    return SQLValue::text(Platform::Json::dump(array));
}

SQLValue Retention::list(const std::vector<std::string>& ids) {
    nlohmann::json array = nlohmann::json::array();
    for (const std::string& id : ids) array.push_back(id);
    return SQLValue::text(Platform::Json::dump(array));
}

std::optional<double> Retention::boundary() {
    const std::optional<double> latest = value(db_, "SELECT MAX(at) AS v FROM observations");
    if (!latest) return std::nullopt;
    double limit = *latest - keptSeconds;
    const auto lower = [&limit](std::optional<double> candidate) {
        if (candidate && *candidate < limit) limit = *candidate;
    };

    // The frames of the newest interval stay.
    lower(value(db_, "SELECT MAX(start) AS v FROM activity_intervals"));

    // So do those of a pending frame and of the interval it may extend.
    if (const std::optional<double> pending =
            value(db_, "SELECT MIN(at) AS v FROM observations WHERE status='pending'")) {
        lower(pending);
        lower(value(db_, "SELECT MAX(start) AS v FROM activity_intervals WHERE start<?", {SQLValue::real(*pending)}));
    }

    // An attempt open, or closed within the hour and not settled, keeps its frames and the frame
    // still valid when it started.
    if (const std::optional<double> open =
            value(db_,
                  "SELECT MIN(start) AS v FROM assessments WHERE (end IS NULL OR end>?) AND id NOT IN "
                  "(SELECT id FROM assessment_results)",
                  {SQLValue::real(*latest - settlingSeconds)})) {
        lower(open);
        lower(value(db_, "SELECT MIN(at) AS v FROM observations WHERE valid_through>?", {SQLValue::real(*open)}));
    }

    // Frames whose changes the activity projection has not consumed stay.
    const auto cursor = db_.rows("SELECT sequence FROM consumer_cursors WHERE name='activity'");
    const std::int64_t sequence = cursor.empty() ? 0 : cursor.front().integer("sequence");
    lower(value(db_,
                "SELECT MIN(o.at) AS v FROM observation_changes c JOIN observations o ON o.id=c.frame_id "
                "WHERE c.seq>?",
                {SQLValue::integer(sequence)}));

    // The newest frame before the limit is never deleted itself.
    return value(db_, "SELECT MAX(at) AS v FROM observations WHERE at<?", {SQLValue::real(limit)});
}

std::int64_t Retention::step(Platform::Instant at, std::int64_t frames) {
    const std::optional<double> limit = boundary();
    if (!limit) return 0;
    const auto newest = db_.rows("SELECT MAX(at) AS at FROM observations");
    if (newest.empty()) return 0;
    const double latest = newest.front().number("at");

    // Attempts closed long enough ago keep their result once their frames are gone.
    for (const SQLRow& row : db_.rows("SELECT a.id,a.payload FROM assessments a WHERE a.end IS NOT NULL AND "
                                      "a.end<=? AND NOT EXISTS(SELECT 1 FROM assessment_results r WHERE r.id=a.id)",
                                      {SQLValue::real(latest - settlingSeconds)})) {
        const auto assessment = decodedJson<Domain::Assessment>(row, "payload");
        proofs_.settle(assessment, at);
    }

    const auto rows = db_.rows("SELECT id,run_id,fallback_id FROM observations WHERE at<? ORDER BY at,id LIMIT ?",
                               {SQLValue::real(*limit), SQLValue::integer(std::max<std::int64_t>(frames, 1))});
    if (rows.empty()) return 0;

    std::vector<std::int64_t> ids;
    std::set<std::string> runs;
    std::set<std::int64_t> texts;
    ids.reserve(rows.size());
    for (const SQLRow& row : rows) {
        ids.push_back(row.integer("id"));
        if (std::optional<std::string> run = row.string("run_id")) runs.insert(std::move(*run));
        const SQLValue* fallback = row.value("fallback_id");
        if (const std::int64_t* text = fallback ? fallback->asInteger() : nullptr) texts.insert(*text);
    }

    const SQLValue frameList = list(ids);
    for (std::string_view table : perFrameTables) {
        db_.rows("DELETE FROM " + std::string(table) + " WHERE frame_id IN (SELECT value FROM json_each(?))",
                 {frameList});
    }
    db_.rows("DELETE FROM observations WHERE id IN (SELECT value FROM json_each(?))", {frameList});

    // Runs no remaining frame uses, with their items.
    std::set<std::string> orphanRuns = runs;
    for (const SQLRow& row : db_.rows("SELECT DISTINCT run_id FROM observations WHERE run_id IN "
                                      "(SELECT value FROM json_each(?))",
                                      {list(sorted(runs))})) {
        if (std::optional<std::string> run = row.string("run_id")) orphanRuns.erase(*run);
    }
    std::vector<std::int64_t> sequences;
    for (const SQLRow& row :
         db_.rows("SELECT sequence FROM parse_runs WHERE id IN (SELECT value FROM json_each(?))",
                  {list(sorted(orphanRuns))})) {
        sequences.push_back(row.integer("sequence"));
    }
    const SQLValue runList = list(sequences);
    std::vector<std::int64_t> versions;
    for (const SQLRow& row : db_.rows("SELECT DISTINCT version_id FROM run_items WHERE run_id IN "
                                      "(SELECT value FROM json_each(?))",
                                      {runList})) {
        versions.push_back(row.integer("version_id"));
    }
    db_.rows("DELETE FROM run_items WHERE run_id IN (SELECT value FROM json_each(?))", {runList});
    db_.rows("DELETE FROM parse_runs WHERE sequence IN (SELECT value FROM json_each(?))", {runList});

    // Versions no remaining run item uses, and the contents only they held.
    std::vector<std::int64_t> orphanVersions;
    for (const SQLRow& row : db_.rows("SELECT value FROM json_each(?) WHERE NOT EXISTS"
                                      "(SELECT 1 FROM run_items r WHERE r.version_id=value)",
                                      {list(versions)})) {
        orphanVersions.push_back(row.integer("value"));
    }
    const SQLValue versionList = list(orphanVersions);
    std::set<std::int64_t> contents;
    for (const SQLRow& row : db_.rows("SELECT content_id FROM item_versions WHERE sequence IN "
                                      "(SELECT value FROM json_each(?))",
                                      {versionList})) {
        contents.insert(row.integer("content_id"));
    }
    db_.rows("DELETE FROM item_versions WHERE sequence IN (SELECT value FROM json_each(?))", {versionList});
    std::set<std::int64_t> orphanContents = contents;
    for (const SQLRow& row : db_.rows("SELECT DISTINCT content_id FROM item_versions WHERE content_id IN "
                                      "(SELECT value FROM json_each(?))",
                                      {list(sorted(contents))})) {
        orphanContents.erase(row.integer("content_id"));
    }
    db_.rows("DELETE FROM semantic_contents WHERE id IN (SELECT value FROM json_each(?))",
             {list(sorted(orphanContents))});

    // Fallback texts no remaining frame uses.
    std::set<std::int64_t> orphanTexts = texts;
    for (const SQLRow& row : db_.rows("SELECT DISTINCT fallback_id FROM observations WHERE fallback_id IN "
                                      "(SELECT value FROM json_each(?))",
                                      {list(sorted(texts))})) {
        orphanTexts.erase(row.integer("fallback_id"));
    }
    db_.rows("DELETE FROM observation_texts WHERE id IN (SELECT value FROM json_each(?))",
             {list(sorted(orphanTexts))});

    return static_cast<std::int64_t>(rows.size());
}

void Retention::retireUnread(SQLite& db) {
    db.rows("CREATE TABLE IF NOT EXISTS assessment_results(id TEXT PRIMARY KEY,payload BLOB NOT NULL)");
    db.rows("CREATE INDEX IF NOT EXISTS observations_fallback ON observations(fallback_id)");
    db.rows("CREATE INDEX IF NOT EXISTS item_versions_content ON item_versions(content_id)");

    for (std::string_view statement : {
             "DROP TRIGGER IF EXISTS semantic_contents_ai",
             "DROP TRIGGER IF EXISTS semantic_contents_ad",
             "DROP TRIGGER IF EXISTS item_versions_ai",
             "DROP TRIGGER IF EXISTS item_versions_ad",
             "DROP TABLE IF EXISTS item_versions_fts",
             "DROP TABLE IF EXISTS actors",
             "DROP TABLE IF EXISTS sources",
             "DROP TABLE IF EXISTS interval_evidence",
         }) {
        db.rows(statement);
    }

    for (const SQLRow& key : db.rows("PRAGMA foreign_key_list(task_sightings)")) {
        if (key.string("table") != "observations") continue;
        for (std::string_view statement : {
                 "CREATE TABLE task_sightings_retained(frame_id INTEGER PRIMARY KEY,task_id TEXT NOT NULL "
                 "REFERENCES tasks(id),at REAL NOT NULL,captured_at REAL NOT NULL)",
                 "INSERT INTO task_sightings_retained(frame_id,task_id,at,captured_at) "
                 "SELECT frame_id,task_id,at,captured_at FROM task_sightings",
                 "DROP TABLE task_sightings",
                 "ALTER TABLE task_sightings_retained RENAME TO task_sightings",
                 "CREATE INDEX IF NOT EXISTS sightings_at ON task_sightings(at,task_id,captured_at)",
                 "CREATE INDEX IF NOT EXISTS sightings_task ON task_sightings(task_id)",
             }) {
            db.rows(statement);
        }
        break;
    }
}

}  // namespace LocalStore
