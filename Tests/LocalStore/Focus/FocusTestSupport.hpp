#pragma once

#include "LocalStore/Focus/FocusProofs.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "LocalStore/Store/ParseTestSupport.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LocalStore::Testing {

// Reaches into the focus proofs' memo and caches.
class FocusProofsProbe {
public:
    static Domain::FocusInput::Context context(FocusProofs& proofs, const Observation& observation) {
        return proofs.focusContext(observation);
    }
    static std::vector<std::string> memoKeys(const FocusProofs& proofs) { return proofs.evaluationCache_.keys(); }
    static std::optional<Platform::Instant> memoHorizon(FocusProofs& proofs, const std::string& id) {
        const auto* entry = proofs.evaluationCache_.value(id);
        return entry ? std::optional<Platform::Instant>(entry->horizon) : std::nullopt;
    }
    static std::size_t contextCount(const FocusProofs& proofs) { return proofs.contextCache_.size(); }
    static bool cachesContext(const FocusProofs& proofs, std::int64_t frame) {
        return proofs.contextCache_.contains(frame);
    }
    static void cacheContext(FocusProofs& proofs, std::int64_t frame, Domain::FocusInput::Context context) {
        proofs.contextCache_.insert_or_assign(frame, std::move(context));
    }
    static void addEnding(FocusProofs& proofs, const std::string& id, FocusProofs::SettledEnding ending) {
        proofs.endingCache_.insert_or_assign(id, std::move(ending));
    }
    static bool hasEnding(const FocusProofs& proofs, const std::string& id) { return proofs.endingCache_.contains(id); }
    static void markSettledWithoutEnding(FocusProofs& proofs, const std::string& id) {
        proofs.settledWithoutEnding_.insert(id);
    }
    static bool settledWithoutEnding(const FocusProofs& proofs, const std::string& id) {
        return proofs.settledWithoutEnding_.contains(id);
    }
};

// The statement of the coverage proof: one per projection.
inline std::size_t projections(const StatementLog& log) {
    std::size_t n = 0;
    for (const std::string& sql : log.statements()) n += sql.starts_with("SELECT o.*,m.frame_id AS media_frame");
    return n;
}

// A store in a temporary folder with helpers that record the editor's frames through it.
class FocusFixture : public StoreFixture {
public:
    std::shared_ptr<Store> store = open();

    FocusProofs& proofs() { return StoreProbe::proofs(*store); }
    SQLite& db() { return StoreProbe::db(*store); }

    // A frame of the document at `path`, `offset` seconds after the test's instant and valid for
    // `valid` seconds, parsed into one document item whose body is `body`.
    std::int64_t material(double offset, const std::string& body, double valid = 3,
                          const std::string& path = "/home/user/report.txt") {
        Capture::CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", body)}, capturedAt + offset);
        batch.validThrough = batch.capturedAt + valid;
        batch.snapshot->documentPath = path;
        semantic::SemanticItem document = semantic::testing::item("d", semantic::SemanticKind::document);
        document.title = "Report";
        document.body = body;
        document.sourceNodes = {semantic::NodeId(1)};
        return store->record(batch, Store::CaptureParse{handledParse({document})}).receipt.frameID;
    }

    // A frame of the same document still waiting for its parse.
    std::int64_t pending(double offset, double valid = 3) {
        Capture::CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "Hello")}, capturedAt + offset);
        batch.validThrough = batch.capturedAt + valid;
        return store->record(batch, std::nullopt).receipt.frameID;
    }

    // A frame without a snapshot: with the gap `cause`, or, without one, a frame of no task.
    std::int64_t gap(double offset, std::optional<ruvuzavoreduvoz::GapCause> cause, double valid = 3) {
        Capture::CaptureBatch batch = batchAt(capturedAt + offset);
        batch.validThrough = batch.capturedAt + valid;
        if (cause) batch.gaps = {Capture::CaptureGap{.cause = *cause, .at = batch.capturedAt}};
        return store->record(batch, std::nullopt).receipt.frameID;
    }

    // A frame of the document showing a playing video, with playback from `playbackStart` seconds
    // after the test's instant up to the capture when given.
    static Capture::CaptureBatch videoBatch(double offset, double valid, std::optional<double> playbackStart) {
        Capture::CaptureBatch batch =
            snapshotBatch({nodeOf("AXGroup", ""), nodeOf("AXStaticText", "Clip")}, capturedAt + offset);
        batch.validThrough = batch.capturedAt + valid;
        ruvuzavoreduvoz::Player page;
        page.state = ruvuzavoreduvoz::Player::State::playing;
        page.surface = ruvuzavoreduvoz::Player::Surface::page;
        page.root = 0;
        page.end = 2;
        page.identity = "video";
        page.position = ruvuzavoreduvoz::PlaybackPosition{.position = 10, .duration = 100, .paused = false};
        batch.snapshot->players = ruvuzavoreduvoz::PlayerInspection{.players = {page}, .incomplete = false};
        if (playbackStart) batch.playbackStart = capturedAt + *playbackStart;
        return batch;
    }

    // The frame's own context, as the proofs build it.
    Domain::FocusInput::Context contextOf(std::int64_t frame) {
        return FocusProofsProbe::context(proofs(), *store->observation(frame));
    }

    // An open attempt anchored on `frame`'s context, started at `offset` seconds after the test's
    // instant.
    Domain::Assessment attempt(const std::string& id, std::int64_t frame, double offset) {
        return Domain::Assessment({.id = id,
                                   .anchor = contextOf(frame).recorded(),
                                   .cognition = {.demand = Domain::Cognition::Demand::demanding, .confidence = 0.9},
                                   .startedAt = capturedAt + offset});
    }
};

// An instant `offset` seconds after the test's instant.
inline Platform::Instant at(double offset) { return capturedAt + offset; }

}  // namespace LocalStore::Testing
