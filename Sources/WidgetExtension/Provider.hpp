#pragma once

// The timeline provider: every request reads the snapshot file again, applies the snapshot's
// interface language, and answers with entries that carry the snapshot's charts, glass and notice,
// or the reason why there is none. It keeps no state between requests; the clock, the calendar and
// the snapshot folder are injected.

#include "FocusWidgets/SnapshotIssue.hpp"
#include "FocusWidgets/StatisticsSnapshot.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "WidgetExtension/Entry.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace WidgetExtension {

// The result of one read: exactly one of the two is present.
struct SnapshotRead {
    std::optional<FocusWidgets::StatisticsSnapshot> snapshot{};
    std::optional<FocusWidgets::SnapshotIssue> issue{};
};

// The shared snapshot folder of this program's own bundle (Info.json beside the executable).
std::optional<std::filesystem::path> mainSnapshotDirectory();

// Reads the snapshot in `directory` (StatisticsSnapshotStore::load). A snapshot sets the process's
// preferred interface language to its own (absent: follow the system); an issue leaves the
// preference as it was. Never throws.
SnapshotRead readSnapshot(const std::optional<std::filesystem::path>& directory);

// The entries of a timeline and the instant after which the host asks for a new one.
struct Timeline {
    std::vector<Entry> entries;
    Platform::Instant reloadAfter{};
};

class Provider {
public:
    struct Environment {
        // The wall clock.
        std::function<Platform::Instant()> now = &Platform::Instant::now;
        // The current calendar, asked at each request.
        std::function<Platform::Calendar()> calendar = &Platform::Calendar::current;
        // The snapshot folder, asked at each request.
        std::function<std::optional<std::filesystem::path>()> directory = &mainSnapshotDirectory;
    };

    Provider() : Provider(Environment{}) {}
    explicit Provider(Environment environment) : environment_(std::move(environment)) {}

    // The entry the host shows before it has asked for anything: now, the empty charts of today,
    // nothing else. The file is not read.
    Entry placeholder() const;

    // One entry at now, from a fresh read.
    Entry snapshot() const;

    // A fresh read, as entries at now, at the next midnight, at the glass's focus expiration and
    // one hour after the snapshot was taken (the last two only when strictly between now and
    // midnight), sorted and without duplicates; the host asks again after the earlier of now + 900 s
    // and midnight.
    Timeline timeline() const;

private:
    Entry entry(Platform::Instant date, const SnapshotRead& read) const;

    Environment environment_;
};

}  // namespace WidgetExtension
