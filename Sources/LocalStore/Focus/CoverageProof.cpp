// The coverage proof: how far a deep-work attempt is backed by recorded material, walked frame by
// frame in capture order from the attempt's start.

#include "LocalStore/Focus/FocusProofs.hpp"

#include "Domain/Focus/FocusEvidence.hpp"
#include "Domain/Focus/FocusGap.hpp"
#include "LocalStore/Activity/IntervalStorage.hpp"
#include "LocalStore/Database/SQLite.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace LocalStore {

namespace {

using Domain::Assessment;
using Domain::Evaluation;
using Domain::TimeRange;
using Platform::Instant;

// A number column read as seconds since 1970; any other value is 0.
Instant instantOf(const SQLRow& row, std::string_view column) { return Instant::fromUnix(row.number(column)); }

}  // namespace

Evaluation FocusProofs::projectEvaluation(const Assessment& assessment, Instant through) {
    const Instant startedAt = assessment.startedAt;
    const std::vector<SQLRow> rows = db_->rows(
        "SELECT o.*,m.frame_id AS media_frame FROM observations o INDEXED BY observations_coverage LEFT JOIN "
        "observation_media m ON m.frame_id=o.id WHERE o.at<=? AND o.valid_through>? AND m.playback_start IS NULL "
        "ORDER BY o.at,o.id",
        {SQLValue::real(through.unixSeconds()), SQLValue::real(startedAt.unixSeconds())});
    const TimeRange window(startedAt, std::max(through, startedAt));

    std::vector<Domain::Activity::Interval> playback;
    for (Domain::Activity::Interval& interval : intervalStorage_->intervalRows(
             Domain::IntervalQuery{.range = window, .taskID = std::nullopt, .limit = 100, .offset = 0}, false, through,
             true)) {
        if (interval.playback == true && interval.estimated != true) playback.push_back(std::move(interval));
    }

    const std::vector<std::string> tasks = assessment.tasks();
    Instant covered = startedAt;
    // The start of the open bridge, while `bridging`.
    bool bridging = false;
    Instant bridge = startedAt;
    std::vector<TimeRange> coverage;
    std::optional<Evaluation::Boundary> stopped;
    bool reached = false;

    for (std::size_t i = 0; i < rows.size() && !stopped && !reached; ++i) {
        const SQLRow& row = rows[i];
        const Instant at = instantOf(row, "at");
        const Instant next = i + 1 < rows.size() ? instantOf(rows[i + 1], "at") : through;
        const Instant end = std::min(instantOf(row, "valid_through"), through);
        const Instant segmentEnd = std::min(next, end);
        const Instant segmentStart = std::max(at, startedAt);
        if (!(segmentEnd > segmentStart) && at < startedAt) continue;

        if (!bridging && segmentStart - covered > tolerance) {
            stopped = Evaluation::Boundary::coverage;
            break;
        }

        const Domain::FocusInput::Context context = focusContext(row);
        bool bridgeable = false;
        if (context.gap) {
            if (!Domain::FocusGap::bridgeable(*context.gap)) {
                stopped = Evaluation::Boundary::coverage;
                break;
            }
            bridgeable = true;
        } else if (!context.taskID) {
            bridgeable = true;
        } else {
            const std::optional<std::string> status = row.string("status");
            bridgeable = (status && *status == "pending") || Domain::FocusEvidence::absent(context);
        }

        if (bridgeable) {
            if (!bridging) {
                bridging = true;
                bridge = segmentStart;
            }
            if (segmentStart - bridge > coverageBridge) stopped = Evaluation::Boundary::coverage;
            continue;
        }

        if (bridging && segmentStart - bridge > coverageBridge) {
            stopped = Evaluation::Boundary::coverage;
            break;
        }
        const bool ownTask = std::find(tasks.begin(), tasks.end(), *context.taskID) != tasks.end();
        if (!ownTask && !assessment.confidence(context.materialID)) {
            stopped = Evaluation::Boundary::material;
            break;
        }
        bridging = false;
        if (segmentEnd > segmentStart) {
            if (row.integer("media_frame") > 0) {
                // A media frame counts only where its task's own playback was recorded.
                const TimeRange piece(segmentStart, segmentEnd);
                std::vector<TimeRange> cuts;
                for (const Domain::Activity::Interval& interval : playback) {
                    if (interval.taskID != *context.taskID) continue;
                    if (std::optional<TimeRange> cut = piece.intersection(interval.range)) cuts.push_back(*cut);
                }
                const std::vector<TimeRange> pieces = TimeRange::union_(cuts);
                if (pieces.empty() || std::abs(pieces.front().start - segmentStart) >= tolerance) {
                    stopped = Evaluation::Boundary::coverage;
                    break;
                }
                coverage.push_back(pieces.front());
                covered = pieces.front().end;
                if (pieces.size() >= 2 || segmentEnd - pieces.front().end > tolerance) {
                    stopped = Evaluation::Boundary::coverage;
                    break;
                }
            } else {
                coverage.push_back(TimeRange(segmentStart, segmentEnd));
                covered = segmentEnd;
            }
        }
        if (!(covered < through)) reached = true;
    }

    const bool complete = !stopped && !(covered < through);
    if (!stopped && !complete) stopped = Evaluation::Boundary::coverage;
    return Evaluation({.assessment = assessment,
                       .coverage = std::move(coverage),
                       .through = covered,
                       .complete = complete,
                       .boundary = stopped});
}

}  // namespace LocalStore
