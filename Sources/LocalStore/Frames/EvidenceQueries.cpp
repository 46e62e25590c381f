#include "LocalStore/Frames/EvidenceQueries.hpp"

#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "LocalStore/Support/ObservationTexts.hpp"
#include "LocalStore/Support/SemanticStorage.hpp"
#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <set>
#include <string_view>

namespace LocalStore {

namespace {

constexpr std::string_view versionColumns = "c.payload,c.body AS content_body,c.payload_format";

// An instant column: seconds since 1970 as an integer or a real; 0 seconds for anything else.
Platform::Instant evidenceQueriesInstantOf(const SQLRow& row, std::string_view column) {
    return Platform::Instant::fromUnix(row.number(column));
}

// A required text column: its text, else the empty text.
std::string requiredText(const SQLRow& row, std::string_view column) { return row.string(column).value_or(""); }

// The application of an `app` column: absent unless it is a blob with at least one byte.
std::optional<semantic::AppIdentity> evidenceQueriesAppOf(const SQLRow& row) {
    const SQLValue* value = row.value("app");
    const Platform::Bytes* blob = value ? value->asBlob() : nullptr;
    if (!blob || blob->empty()) return std::nullopt;
    return decodedJson<semantic::AppIdentity>(row, "app");
}

// A status text; anything but one of the five raw texts reads as failed.
ParseStatus statusOf(const SQLRow& row) {
    const std::optional<std::string> text = row.string("status");
    if (!text) return ParseStatus::failed;
    return parseStatus(*text).value_or(ParseStatus::failed);
}

// One stored item: the shared content with the run's own local id and parent.
SemanticVersion versionOf(const SQLRow& row) {
    semantic::SemanticItem item = SemanticStorage::item(row);
    item.localID = requiredText(row, "local_id");
    item.parentLocalID = row.string("parent_id");
    return SemanticVersion{.versionID = requiredText(row, "id"), .item = std::move(item)};
}

// A set of ids as one text parameter, the JSON array that json_each expands.
template <class Id>
SQLValue listOf(const std::set<Id>& ids) {
    nlohmann::json list = nlohmann::json::array();
    for (const Id& id : ids) list.push_back(id);
    return SQLValue::text(Platform::Json::dump(list));
}

}  // namespace

Observation EvidenceQueries::observation(const SQLRow& row, std::int64_t sequence) const {
    const std::int64_t id = row.integer("id");
    const std::vector<SQLRow> media =
        db_->rows("SELECT playback_start,estimated FROM observation_media WHERE frame_id=?", {SQLValue::integer(id)});

    Observation observation;
    observation.frameID = id;
    observation.sequence = sequence;
    observation.revision = row.integer("revision");
    observation.capturedAt = evidenceQueriesInstantOf(row, "at");
    observation.validThrough = evidenceQueriesInstantOf(row, "valid_through");
    observation.app = evidenceQueriesAppOf(row);
    observation.window = requiredText(row, "window");
    observation.windowID = requiredText(row, "window_id");
    observation.documentPath = row.string("document");
    observation.url = row.string("url");
    const std::vector<SQLRow> selection =
        db_->rows("SELECT versions FROM observation_selection WHERE frame_id=?", {SQLValue::integer(id)});
    if (!selection.empty()) {
        observation.selectedVersionIDs = decodedJson<std::vector<std::string>>(selection.front(), "versions");
    }
    observation.status = statusOf(row);
    observation.failure = row.string("failure");
    observation.items = versions(row.string("run_id"));
    observation.interactions = decodedJson<std::vector<ruvuzavoreduvoz::UiEvent>>(row, "interactions");
    observation.gaps = decodedJson<std::vector<std::string>>(row, "gaps");
    observation.fallback = ObservationTexts::fallback(row, *db_);
    const std::vector<SQLRow> windows =
        db_->rows("SELECT title FROM observation_windows WHERE frame_id=?", {SQLValue::integer(id)});
    if (!windows.empty()) observation.sourceWindowTitle = windows.front().string("title");
    if (!media.empty()) {
        const SQLRow& mark = media.front();
        observation.videoPage = true;
        const SQLValue* start = mark.value("playback_start");
        if (start && start->asReal()) observation.playbackStart = Platform::Instant::fromUnix(*start->asReal());
        if (mark.integer("estimated") == 1) observation.playbackEstimated = true;
    }
    return observation;
}

std::vector<SemanticVersion> EvidenceQueries::versions(const std::optional<std::string>& run) const {
    std::vector<SemanticVersion> result;
    if (!run) return result;
    const std::string sql =
        "SELECT v.id," + std::string(versionColumns) +
        ",r.local_id,r.parent_id FROM run_items r JOIN parse_runs p ON p.sequence=r.run_id JOIN item_versions v ON "
        "v.sequence=r.version_id JOIN semantic_contents c ON c.id=v.content_id WHERE p.id=? ORDER BY r.ordinal";
    const std::vector<SQLRow> rows = db_->rows(sql, {SQLValue::text(*run)});
    result.reserve(rows.size());
    for (const SQLRow& row : rows) result.push_back(versionOf(row));
    return result;
}

ObservationPage EvidenceQueries::changes(const std::optional<ObservationCursor>& cursor, std::int64_t limit) const {
    const std::int64_t bound = cursor ? cursor->sequence : 0;
    const std::int64_t clamped = std::clamp<std::int64_t>(limit, 1, pageLimit);
    const std::vector<SQLRow> rows = db_->rows(
        "SELECT c.seq,o.* FROM observation_changes c JOIN observations o ON o.id=c.frame_id WHERE c.seq>? ORDER BY "
        "c.seq LIMIT ?",
        {SQLValue::integer(bound), SQLValue::integer(clamped)});
    ObservationPage page;
    page.observations.reserve(rows.size());
    for (const SQLRow& row : rows) page.observations.push_back(observation(row, row.integer("seq")));
    page.cursor = rows.empty() ? cursor : std::optional(ObservationCursor{.sequence = rows.back().integer("seq")});
    return page;
}

std::optional<Observation> EvidenceQueries::observation(std::int64_t frameID) const {
    const std::vector<SQLRow> rows = db_->rows("SELECT * FROM observations WHERE id=?", {SQLValue::integer(frameID)});
    if (rows.empty()) return std::nullopt;
    return observation(rows.front(), 0);
}

std::optional<SemanticFrameContext> EvidenceQueries::context(std::int64_t frameID) const {
    const std::vector<SQLRow> rows = db_->rows(
        "SELECT o.*,p.parser_id FROM observations o LEFT JOIN parse_runs p ON p.id=o.run_id WHERE o.id=? AND "
        "o.status='handled'",
        {SQLValue::integer(frameID)});
    if (rows.empty()) return std::nullopt;
    const SQLRow& row = rows.front();
    return SemanticFrameContext{
        .frameID = row.integer("id"),
        .capturedAt = evidenceQueriesInstantOf(row, "at"),
        .app = decodedJson<semantic::AppIdentity>(row, "app"),
        .windowTitle = requiredText(row, "window"),
        .parserID = row.string("parser_id"),
        .status = statusOf(row),
        .items = versions(row.string("run_id")),
    };
}

std::unordered_map<std::int64_t, FrameObjects> EvidenceQueries::objects(
    const std::unordered_set<std::int64_t>& frameIDs) const {
    std::unordered_map<std::int64_t, FrameObjects> result;
    if (frameIDs.empty()) return result;
    const std::vector<SQLRow> rows = db_->rows(
        "SELECT id,at,app,url,gaps,status,run_id FROM observations WHERE id IN (SELECT value FROM json_each(?))",
        {listOf(std::set<std::int64_t>(frameIDs.begin(), frameIDs.end()))});

    std::set<std::string> runs;
    for (const SQLRow& row : rows) {
        if (std::optional<std::string> run = row.string("run_id")) runs.insert(std::move(*run));
    }
    std::unordered_map<std::string, std::vector<SemanticVersion>> items;
    if (!runs.empty()) {
        const std::string sql =
            "SELECT p.id AS run_id,r.local_id,v.id," + std::string(versionColumns) +
            " FROM run_items r JOIN parse_runs p ON p.sequence=r.run_id JOIN item_versions v ON "
            "v.sequence=r.version_id JOIN semantic_contents c ON c.id=v.content_id WHERE r.parent_id IS NULL AND p.id "
            "IN (SELECT value FROM json_each(?)) ORDER BY p.id,r.ordinal";
        for (const SQLRow& row : db_->rows(sql, {listOf(runs)})) {
            items[requiredText(row, "run_id")].push_back(versionOf(row));
        }
    }
    for (const SQLRow& row : rows) {
        const std::int64_t id = row.integer("id");
        const std::optional<semantic::AppIdentity> app = evidenceQueriesAppOf(row);
        FrameObjects objects{
            .frameID = id,
            .capturedAt = evidenceQueriesInstantOf(row, "at"),
            .appID = app ? app->appID : std::nullopt,
            .url = row.string("url"),
            .gaps = decodedJson<std::vector<std::string>>(row, "gaps"),
            .status = statusOf(row),
            .items = {},
        };
        if (const std::optional<std::string> run = row.string("run_id")) {
            const auto found = items.find(*run);
            if (found != items.end()) objects.items = found->second;
        }
        result.insert_or_assign(id, std::move(objects));
    }
    return result;
}

}  // namespace LocalStore
