// The store's parse operations: the pending frames handed to the parser, and the parse results and
// rejections stored for them.

#include "LocalStore/Frames/CapturePayload.hpp"
#include "LocalStore/Database/StoredJson.hpp"
#include "LocalStore/Frames/ParseEvidence.hpp"
#include "LocalStore/Frames/ParseResult.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Platform/Foundation/Json.hpp"
#include "semantic/Storage/StorageKeys.hpp"

#include <algorithm>

namespace LocalStore {

namespace {

SQLValue storeParseOptionalText(const std::optional<std::string>& text) {
    return text ? SQLValue::text(*text) : SQLValue::null();
}


std::string hex(const semantic::StorageKey& key) { return Platform::digestHex(key); }

}  // namespace

std::vector<Store::Pending> Store::pending(std::int64_t limit) {
    std::lock_guard lock(mutex_);
    const std::int64_t clamped = std::clamp<std::int64_t>(limit, 1, pendingLimit);
    // Batches decoded in an earlier round, when a rejection made the listing run again.
    std::unordered_map<std::int64_t, Capture::CaptureBatch> decoded;
    for (;;) {
        const std::vector<SQLRow> rows = db_->rows(
            "SELECT r.frame_id,r.payload,r.encoding FROM raw_batches r JOIN observations o ON o.id=r.frame_id WHERE "
            "o.status='pending' ORDER BY o.at,o.id LIMIT ?",
            {SQLValue::integer(clamped)});
        std::unordered_set<std::int64_t> listed;
        for (const SQLRow& row : rows) listed.insert(row.integer("frame_id"));
        captureCache_.keep(listed);

        std::vector<Pending> result;
        result.reserve(rows.size());
        bool rejected = false;
        for (const SQLRow& row : rows) {
            const std::int64_t frameID = row.integer("frame_id");
            if (const auto found = decoded.find(frameID); found != decoded.end()) {
                result.push_back(Pending{.frameID = frameID, .batch = found->second});
                continue;
            }
            const Platform::Bytes payload = row.data("payload");
            const std::string encoding = row.string("encoding").value_or("");
            if (const Capture::CaptureBatch* cached = captureCache_.batch(frameID, payload, encoding)) {
                result.push_back(Pending{.frameID = frameID, .batch = *cached});
                continue;
            }
            std::optional<Capture::CaptureBatch> batch;
            std::string failure;
            try {
                batch = CapturePayload::decode(payload, encoding);
            } catch (const Platform::Error& error) {
                failure = error.message();
            }
            if (!batch) {
                // A batch that cannot be read back now never can: leaving the frame pending would
                // offer it first on every call and hold everything behind it.
                logger_.error("Rejecting pending frame " + std::to_string(frameID) +
                              ": its raw capture batch cannot be read: " + failure);
                rejectLocked(frameID, std::string(unreadableBatchReason) + failure, false);
                rejected = true;
                continue;
            }
            decoded.emplace(frameID, *batch);
            result.push_back(Pending{.frameID = frameID, .batch = std::move(*batch)});
        }
        // A rejected frame left the queue: list again, so that the frames behind it fill its place.
        if (!rejected) return result;
    }
}

bool Store::resolve(std::int64_t frameID, const semantic::ParseContext& context, const semantic::SemanticTree& tree,
                    const semantic::ParserChainResult& result,
                    const std::optional<semantic::ParserManifest>& manifest) {
    std::lock_guard lock(mutex_);
    return analysisTransaction([&] {
        commitParse(frameID, context, tree, result, manifest);
        return projectActivity();
    });
}

bool Store::reject(std::int64_t frameID, const std::string& reason) {
    std::lock_guard lock(mutex_);
    return rejectLocked(frameID, reason);
}

bool Store::rejectLocked(std::int64_t frameID, const std::string& reason, bool endRaw) {
    return analysisTransaction([&] {
        failParse(frameID, reason, endRaw);
        return projectActivity();
    });
}

void Store::commitParse(std::int64_t frameID, const semantic::ParseContext& context,
                        const semantic::SemanticTree& tree, const semantic::ParserChainResult& result,
                        const std::optional<semantic::ParserManifest>& manifest) {
    analysisTransaction([&] {
        const std::vector<SQLRow> frames = db_->rows(
            "SELECT o.status,o.at,o.revision,o.window_id,COALESCE(w.title,o.window) AS source_window FROM "
            "observations o LEFT JOIN observation_windows w ON w.frame_id=o.id WHERE o.id=?",
            {SQLValue::integer(frameID)});
        if (frames.empty() || frames.front().string("status") != "pending") return;
        const SQLRow& frame = frames.front();
        const std::string sourceWindow = frame.string("source_window").value_or("");

        const ParseResult parse = ParseResult::of(result);
        const std::string runID = parse.runID(context, tree, manifest);

        const std::int64_t before = db_->changes();
        db_->rows("INSERT OR IGNORE INTO parse_runs(id,parser_id,parser_version,status,failure) VALUES(?,?,?,?,?)",
                  {SQLValue::text(runID), manifest ? SQLValue::text(manifest->id) : SQLValue::null(),
                   manifest ? SQLValue::text(manifest->parserVersion) : SQLValue::null(),
                   SQLValue::text(std::string(rawValue(parse.status))), storeParseOptionalText(parse.failure)});
        const bool newRun = db_->changes() != before;
        std::int64_t runSequence = 0;
        if (newRun) {
            runSequence = db_->lastInsertRowID();
        } else {
            const std::vector<SQLRow> runs =
                db_->rows("SELECT sequence FROM parse_runs WHERE id=?", {SQLValue::text(runID)});
            if (!runs.empty()) runSequence = runs.front().integer("sequence");
        }

        const std::vector<SQLRow> stored =
            db_->rows("SELECT interactions FROM observations WHERE id=?", {SQLValue::integer(frameID)});
        std::vector<ruvuzavoreduvoz::UiEvent> interactions;
        if (!stored.empty()) {
            interactions = decodedJson<std::vector<ruvuzavoreduvoz::UiEvent>>(stored.front(), "interactions");
        }
        const std::unordered_set<std::string> roots = ParseEvidence::selectedRoots(
            tree, parse.items, context.app.appID, sourceWindow, frame.string("window_id"), interactions);

        nlohmann::json selection = nlohmann::json::array();
        if (manifest && newRun) {
            const Platform::ByteView runBytes = Platform::bytesOf(runID);
            for (std::size_t ordinal = 0; ordinal < parse.items.size(); ++ordinal) {
                const semantic::SemanticItem& item = parse.items[ordinal];
                const semantic::SemanticItemStorageKeys keys =
                    semantic::semanticItemStorageKeys(*manifest, context.app, runBytes, item);
                const std::string version = hex(keys.version);
                if (roots.contains(item.localID)) selection.push_back(version);
                const std::int64_t versionSequence = semanticStorage_.write(version, hex(keys.entity), item);
                db_->rows(
                    "INSERT OR IGNORE INTO run_items(run_id,ordinal,local_id,parent_id,version_id) VALUES(?,?,?,?,?)",
                    {SQLValue::integer(runSequence), SQLValue::integer(static_cast<std::int64_t>(ordinal)),
                     SQLValue::text(item.localID), storeParseOptionalText(item.parentLocalID),
                     SQLValue::integer(versionSequence)});
            }
        } else if (manifest) {
            const std::vector<SQLRow> items = db_->rows(
                "SELECT r.local_id,v.id AS version_id FROM run_items r JOIN item_versions v ON "
                "v.sequence=r.version_id WHERE r.run_id=? ORDER BY r.ordinal",
                {SQLValue::integer(runSequence)});
            for (const SQLRow& item : items) {
                const std::optional<std::string> localID = item.string("local_id");
                if (localID && roots.contains(*localID)) selection.push_back(item.string("version_id").value_or(""));
            }
        }
        db_->rows("INSERT OR REPLACE INTO observation_selection(frame_id,versions) VALUES(?,?)",
                  {SQLValue::integer(frameID), blobOf(Platform::Json::dump(selection))});

        proofs_.invalidate({Invalidation::Parsed{.frame = frameID, .at = frame.number("at")}});
        const std::int64_t revision = frame.integer("revision") + 1;
        db_->rows("UPDATE observations SET status=?,run_id=?,failure=?,revision=? WHERE id=?",
                  {SQLValue::text(std::string(rawValue(parse.status))), SQLValue::text(runID),
                   storeParseOptionalText(parse.failure), SQLValue::integer(revision), SQLValue::integer(frameID)});

        const semantic::ActivityPolicy policy = registry_.activity(semantic::ActivityInput{
            .app = context.app,
            .window = sourceWindow,
            .documentPath = std::nullopt,
            .url = context.app.browserURL,
            .items = parse.items,
            .selected = parse.activityCandidate(),
        });
        if (policy.requiresPlayback &&
            policy.attribution.attributionCase() != semantic::ActivityPolicy::Attribution::Case::omit) {
            db_->rows("INSERT OR IGNORE INTO observation_media(frame_id,playback_start) VALUES(?,NULL)",
                      {SQLValue::integer(frameID)});
        }

        db_->rows("INSERT INTO observation_changes(frame_id,revision) VALUES(?,?)",
                  {SQLValue::integer(frameID), SQLValue::integer(revision)});
        finishRaw(frameID, frame.number("at"));
    });
}

void Store::failParse(std::int64_t frameID, const std::string& reason, bool endRaw) {
    analysisTransaction([&] {
        const std::vector<SQLRow> frames = db_->rows(
            "SELECT at,revision FROM observations WHERE id=? AND status='pending'", {SQLValue::integer(frameID)});
        if (frames.empty()) return;
        const SQLRow& frame = frames.front();
        proofs_.invalidate({Invalidation::Failed{.frame = frameID}});
        db_->rows("UPDATE observations SET status='failed',failure=?,revision=revision+1 WHERE id=?",
                  {SQLValue::text(reason), SQLValue::integer(frameID)});
        if (endRaw) {
            finishRaw(frameID, frame.number("at"));
        } else {
            captureCache_.remove(frameID);
        }
        db_->rows("INSERT INTO observation_changes(frame_id,revision) VALUES(?,?)",
                  {SQLValue::integer(frameID), SQLValue::integer(frame.integer("revision") + 1)});
    });
}


std::optional<Observation> Store::observation(std::int64_t frameID) {
    std::lock_guard lock(mutex_);
    return evidence_.observation(frameID);
}

Platform::Awaitable<ObservationPage> Store::readObservations(std::optional<ObservationCursor> after,
                                                             std::int64_t limit) {
    return onExecutor(shared_from_this(), [after, limit](Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.evidence_.changes(after, limit);
    });
}

Platform::Awaitable<std::optional<SemanticFrameContext>> Store::getFrameSemanticContext(std::int64_t frameID) {
    return onExecutor(shared_from_this(), [frameID](Store& store) {
        std::lock_guard lock(store.mutex_);
        return store.evidence_.context(frameID);
    });
}

}  // namespace LocalStore
