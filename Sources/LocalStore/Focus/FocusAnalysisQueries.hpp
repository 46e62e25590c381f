#pragma once

#include "Domain/Activity.hpp"
#include "Domain/TimeRange.hpp"

#include <vector>

namespace LocalStore {

class SQLite;

// The interval reads of the day analysis on the store's connection.
class FocusAnalysisQueries {
public:
    explicit FocusAnalysisQueries(SQLite& db) : db_(&db) {}

    // The activity (or, with `playback`, the measured playback) spans meeting `range`, ascending by
    // start and id; estimated playback is never read. With `predecessors`, a task already active at
    // the range's start also brings the chain of its intervals that each ended where the next one
    // began, however far before the range. Every span reads as neither estimated nor playback.
    std::vector<Domain::Activity::Span> spans(const Domain::TimeRange& range, bool playback, bool predecessors) const;

private:
    SQLite* db_;
};

}  // namespace LocalStore
