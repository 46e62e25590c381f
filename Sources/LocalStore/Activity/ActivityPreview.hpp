#pragma once

#include "Domain/Activity.hpp"
#include "Domain/TimeRange.hpp"
#include "LocalStore/Activity/ActivityListing.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace LocalStore {

// The store's incremental listing of a recent range: it holds the interval rows of an hour-aligned
// window and the decoded tasks they refer to, and on each snapshot re-reads only the stretches the
// projection marked as written since. A commit by another connection, or too many held rows, starts
// it over. Its listings carry spans and tasks only. Owned by the store and used under its lock.
class ActivityPreview {
public:
    // A stretch of time in seconds since 1970.
    struct Window {
        double start = 0;
        double end = 0;
        bool operator==(const Window&) const = default;
    };

    static constexpr double alignment = 3600;
    static constexpr std::int64_t candidateLimit = 40000;
    static constexpr std::int64_t candidateByteLimit = 8388608;
    static constexpr std::int64_t spanLimit = 10000;
    static constexpr std::size_t taskLimit = 1024;
    static constexpr std::int64_t taskByteLimit = 2097152;

    explicit ActivityPreview(semantic::ParserRegistry registry) : registry_(std::move(registry)) {}

    // Marks activity intervals written between `start` and `end`; an empty stretch marks nothing.
    void invalidate(double start, double end);
    // Marks playback intervals written from `oldStart` (infinite: a new row) to `start`..`end`.
    void invalidatePlayback(double oldStart, double start, double end);
    // Forgets the decoded task `id`.
    void invalidateTask(const std::string& id);
    // Forgets every decoded task (task rows were deleted).
    void forgetTasks();
    // Drops everything held.
    void clear();

    // The listing of `range` as of `at`, read on `db` inside the caller's read transaction; `began`
    // is the uptime in seconds at which the caller started. A failure may leave the preview half
    // updated: its owner clears it.
    ActivityListing snapshot(SQLite& db, const Domain::TimeRange& range, Platform::Instant at, double began);

    const std::optional<Window>& window() const { return window_; }
    const std::optional<Window>& dirty() const { return dirty_; }
    const std::optional<Window>& dirtyPlayback() const { return dirtyPlayback_; }
    std::size_t candidateCount() const { return candidates_.size(); }
    std::size_t decodedCount() const { return decoded_.size(); }
    std::int64_t taskBytes() const { return taskBytes_; }

private:
    struct Candidate {
        double start = 0;
        double end = 0;
        Domain::Activity::Span span;
        // The span's task id in `taskIDs_`.
        std::size_t task = 0;
    };
    struct Entry {
        std::size_t bytes = 0;
        Domain::Activity::Task task;
        // The task read that last listed it.
        std::uint64_t listed = 0;
    };
    struct Held {
        Domain::Activity::Task task;
        std::uint64_t listed = 0;
    };
    // Task ids are looked up by view, without a copy.
    struct IDHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    template <class Value>
    using ByID = std::unordered_map<std::string, Value, IDHash, std::equal_to<>>;

    std::vector<Candidate> readCandidates(SQLite& db, Window window, const std::optional<Window>& changed,
                                          bool playback) const;
    void reread(SQLite& db, const Window& changed, bool playback);
    // Numbers the task ids of `fresh` in `taskIndex_`, keeping `taskOrder_` in id order.
    void intern(std::vector<Candidate>& fresh);
    void dropCandidates();
    // `ids` ascending and distinct.
    std::vector<Domain::Activity::Task> readTasks(SQLite& db, const std::vector<std::string_view>& ids);

    semantic::ParserRegistry registry_;
    std::optional<Window> window_;
    std::optional<Window> dirty_;
    std::optional<Window> dirtyPlayback_;
    std::optional<std::int64_t> dataVersion_;
    std::vector<Candidate> candidates_;
    // The distinct task ids of the candidates read since the last full read, numbered.
    ByID<std::size_t> taskIndex_;
    std::vector<const std::string*> taskIDs_;
    // The numbers of `taskIDs_` in ascending id order.
    std::vector<std::size_t> taskOrder_;
    ByID<Entry> decoded_;
    std::int64_t taskBytes_ = 0;
    // The presented tasks of the last listing that `decoded` could not keep. Task rows change only
    // through the projection's writes, which forget them here as in `decoded`, or through another
    // connection, which clears the preview; so a steady listing of more tasks than `decoded` holds
    // does not decode them again on every call. Bounded by one listing's tasks.
    ByID<Held> listed_;
    std::uint64_t taskReads_ = 0;
};

}  // namespace LocalStore
