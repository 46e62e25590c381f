#include "WidgetExtension/Provider.hpp"

#include "FocusWidgets/StatisticsSnapshotStore.hpp"
#include "Localization/Localization.hpp"
#include "Platform/Foundation/BundleInfo.hpp"

#include <algorithm>
#include <variant>

namespace WidgetExtension {

using FocusWidgets::SnapshotIssue;
using FocusWidgets::StatisticsSnapshot;
using Platform::Instant;

namespace {

// Until the host asks again at the latest.
constexpr double reloadInterval = 900;
// One hour after a snapshot was taken its widgets are drawn again (the glass shows its age).
constexpr double snapshotAgeMark = 3600;

}  // namespace

std::optional<std::filesystem::path> mainSnapshotDirectory() {
    return FocusWidgets::StatisticsSnapshotStore::directory(Platform::BundleInfo::main());
}

SnapshotRead readSnapshot(const std::optional<std::filesystem::path>& directory) {
    std::variant<StatisticsSnapshot, SnapshotIssue> loaded = FocusWidgets::StatisticsSnapshotStore::load(directory);
    if (SnapshotIssue* issue = std::get_if<SnapshotIssue>(&loaded)) return SnapshotRead{.issue = std::move(*issue)};
    StatisticsSnapshot& snapshot = std::get<StatisticsSnapshot>(loaded);
    Localization::setPreference(snapshot.language);
    return SnapshotRead{.snapshot = std::move(snapshot)};
}

Entry Provider::entry(Instant date, const SnapshotRead& read) const {
    Entry result{.date = date};
    if (read.snapshot) {
        result.charts = read.snapshot->charts;
        result.glass = read.snapshot->glass;
        result.notice = read.snapshot->notice;
    }
    result.issue = read.issue;
    return result;
}

Entry Provider::placeholder() const {
    const Instant now = environment_.now();
    return Entry{.date = now, .charts = FocusWidgets::ChartSnapshot::empty(now, environment_.calendar())};
}

Entry Provider::snapshot() const {
    const Instant now = environment_.now();
    return entry(now, readSnapshot(environment_.directory()));
}

Timeline Provider::timeline() const {
    const Instant now = environment_.now();
    const Platform::Calendar calendar = environment_.calendar();
    const Instant midnight = calendar.startOfNextDay(now);
    const SnapshotRead read = readSnapshot(environment_.directory());

    std::vector<Instant> instants{now, midnight};
    const auto within = [&](Instant instant) { return now < instant && instant < midnight; };
    if (read.snapshot && read.snapshot->glass && read.snapshot->glass->focusExpiration &&
        within(*read.snapshot->glass->focusExpiration))
        instants.push_back(*read.snapshot->glass->focusExpiration);
    if (read.snapshot && within(read.snapshot->updatedAt + snapshotAgeMark))
        instants.push_back(read.snapshot->updatedAt + snapshotAgeMark);
    std::sort(instants.begin(), instants.end());
    instants.erase(std::unique(instants.begin(), instants.end()), instants.end());

    Timeline timeline;
    timeline.entries.reserve(instants.size());
    for (Instant instant : instants) timeline.entries.push_back(entry(instant, read));
    timeline.reloadAfter = std::min(now + reloadInterval, midnight);
    return timeline;
}

}  // namespace WidgetExtension
