#pragma once

#include "Domain/Focus/Assessment.hpp"
#include "Domain/Focus/Evaluation.hpp"
#include "Domain/Focus/FocusEnding.hpp"
#include "Domain/Focus/FocusInput.hpp"
#include "LocalStore/Database/SQLValue.hpp"
#include "LocalStore/Focus/Invalidation.hpp"
#include "LocalStore/Frames/Observation.hpp"
#include "LocalStore/Support/Memo.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace LocalStore {

class EvidenceQueries;
class IntervalStorage;
class SQLite;

namespace Testing {
class FocusProofsProbe;
}

// The store's proofs of deep-work attempts against the recorded frames: how much of an attempt is
// backed by material (the coverage proof), memoised per attempt and clipped to each request; the
// focus contexts the model judges, cached per frame and revision; and whether contexts judged
// earlier still describe their frames.
//
// Every write of the store tells the proofs what it changed (`invalidate`) inside its transaction,
// and a transaction that rolls back discards everything cached (`rollback`), so no cached proof
// outlives the rows it came from. Reads only: nothing here writes a table.
//
// No lock of its own: owned by the store and used under the store's exclusion.
class FocusProofs {
public:
    struct Parameters {
        SQLite* db = nullptr;
        EvidenceQueries* evidence = nullptr;
        IntervalStorage* intervalStorage = nullptr;
    };

    // A decided ending of an attempt, as far as the observations after `through` showed it.
    struct SettledEnding {
        Platform::Instant through;
        std::optional<Platform::Instant> closedAt;
        Platform::Instant decidedAt;
        Domain::FocusEnding ending;
    };

    // The ending cache is emptied before an insert once it holds this many attempts.
    static constexpr std::size_t endingCacheLimit = 512;
    // How far past a proof's `through`, in seconds, its ending is looked for, and in how many frames.
    static constexpr double endingWindow = 3600;
    static constexpr std::int64_t endingRows = 400;
    // A gap or absence ends an attempt only when it lasts longer than this many seconds.
    static constexpr double endingGap = 15;

    // The most projections the memo keeps; the least recently used goes first.
    static constexpr std::int64_t memoLimit = 512;
    // The context cache is emptied before an insert once it holds this many frames.
    static constexpr std::size_t contextCacheLimit = 20000;
    // The most contexts the model is given.
    static constexpr std::size_t contextLimit = 20;
    // The gap given to the first context when older ones were left out.
    static constexpr std::string_view contextLimitGap = "contextLimit";
    // Evidence more than this many seconds after a bridgeable gap makes the gap part of the list.
    static constexpr double contextBridge = 15;
    // The longest stretch, in seconds from its first frame, that the coverage proof bridges.
    static constexpr double coverageBridge = 15.000001;
    // How far, in seconds, instants may differ and still count as meeting.
    static constexpr double tolerance = 0.000001;

    explicit FocusProofs(Parameters parameters);

    // The proof of `assessment` up to `through` (never past its `closedAt`): from the memo when an
    // entry for this very attempt reaches far enough, else proved again up to a horizon and
    // memoised. An invalidated attempt, or one whose checked contexts no longer describe their
    // frames, gets the revision evaluation without a proof. Fails with the errors of the database
    // and of reading frames; a failure memoises nothing.
    Domain::Evaluation evaluation(const Domain::Assessment& assessment, Platform::Instant through);

    // One evaluation per attempt, in the order given: each clipped to `through`, or with
    // `fullProofs` the memoised proof itself, unclipped.
    std::vector<Domain::Evaluation> evaluations(const std::vector<Domain::Assessment>& assessments,
                                                Platform::Instant through, bool fullProofs);

    // Applies what a write changed to the memo and the caches. Never fails.
    void invalidate(const Invalidation& invalidation) noexcept;

    // Forgets every proof, context and ending: the write transaction they may come from rolled back.
    void rollback() noexcept;

    // The recent material for the model, at most 20 contexts in capture order. Without `backlog`,
    // the frames captured from `since` through `through`; with it, the frames from the last one
    // captured at or before `backlog` on, read in pages until more than 20 evidence contexts are
    // gathered, keeping what reaches past `backlog`. Playback frames are never material.
    std::vector<Domain::FocusInput::Context> contexts(Platform::Instant since, Platform::Instant through,
                                                      std::optional<Platform::Instant> backlog);

    // Whether every context still describes its frame: the frame exists, at the same revision,
    // with the same material. An empty list is current.
    bool current(const std::vector<Domain::FocusInput::Context>& contexts);

    // How the closed, unconfirmed attempts among `evaluations` ended, by attempt id: away from the
    // computer from an instant on, or switched to other material, as the observations of the hour
    // after each proof's `through` (and not after `through`) show. Attempts without a decided ending
    // are left out. Decided endings are cached while their proof and close stay the same.
    std::unordered_map<std::string, Domain::FocusEnding> endings(const std::vector<Domain::Evaluation>& evaluations,
                                                                 Platform::Instant through);

    // Stores the final evaluation of a closed attempt and how it ended as of `at`, so that it is
    // served once its frames are gone. An open attempt is left alone.
    void settle(const Domain::Assessment& assessment, Platform::Instant at);

    // The application id of an `app` column: the text under "app_id" of its JSON; absent for
    // anything else.
    static std::optional<std::string> appID(const SQLValue* app);

    // The coverage proof of `assessment` from its start up to `through`: the covered ranges, how far
    // the proof reached, and why it stopped (never `revision`).
    Domain::Evaluation projectEvaluation(const Domain::Assessment& assessment, Platform::Instant through);

    // The material identity of a frame's context: the SHA-256 digest, as 64 lowercase hexadecimal
    // digits, of the compact JSON array of the task id (empty without a task), the window id, the
    // item keys, the full excerpt and the interaction texts. Stored inside attempts and compared
    // after restarts, so the JSON text is fixed: the store's writer, compact, escaping only '"',
    // '\\' and control characters.
    static std::string materialID(const std::optional<std::string>& taskID, const std::string& windowID,
                                  const std::string& itemKeys, const std::string& excerpt,
                                  const std::vector<std::string>& interactions);

private:
    friend class Testing::FocusProofsProbe;

    struct EvaluationMemo {
        Domain::Evaluation result;
        // The instant through which the proof was made: it serves every request whose limit is not
        // after it.
        Platform::Instant horizon;
    };

    // The earlier of `through` and the attempt's `closedAt`.
    static Platform::Instant limit(const Domain::Assessment& assessment, Platform::Instant through);
    static Domain::Evaluation revisionEvaluation(const Domain::Assessment& assessment, Platform::Instant limit);
    static Domain::Evaluation clipped(const Domain::Evaluation& result, Platform::Instant limit);
    // The memo entry for this very attempt that reaches the limit of (`assessment`, `through`).
    const EvaluationMemo* cachedEvaluation(const Domain::Assessment& assessment, Platform::Instant through);
    Platform::Instant horizon(const Domain::Assessment& assessment, Platform::Instant through);
    // `evaluation` once the settled results are primed.
    Domain::Evaluation provedEvaluation(const Domain::Assessment& assessment, Platform::Instant through);
    void forgetEndings(double low, double high);
    // Loads the settled results of the closed attempts among `assessments` that the memo or the
    // ending cache lacks.
    void prime(const std::vector<Domain::Assessment>& assessments);
    // The ending of one attempt from the observations after its proof; none while undecided.
    std::optional<Domain::FocusEnding> decideEnding(const Domain::Evaluation& evaluation, Platform::Instant through);

    // The context of an `observations` row, through the cache.
    Domain::FocusInput::Context focusContext(const SQLRow& row);
    // The context of a frame, built afresh and cached.
    Domain::FocusInput::Context focusContext(const Observation& observation);

    SQLite* db_;
    EvidenceQueries* evidence_;
    IntervalStorage* intervalStorage_;
    Memo<std::string, EvaluationMemo> evaluationCache_;
    std::unordered_map<std::int64_t, Domain::FocusInput::Context> contextCache_;
    std::unordered_map<std::string, SettledEnding> endingCache_;
    std::unordered_set<std::string> settledWithoutEnding_;
};

}  // namespace LocalStore
