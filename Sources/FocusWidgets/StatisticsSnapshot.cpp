#include "FocusWidgets/StatisticsSnapshot.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

namespace FocusWidgets {

namespace Json = Platform::Json;

namespace {

std::vector<Domain::Activity::Span> spansOf(const std::vector<Domain::Activity::Interval>& activities) {
    std::vector<Domain::Activity::Span> spans;
    spans.reserve(activities.size());
    for (const Domain::Activity::Interval& interval : activities) spans.push_back(Domain::Activity::Span::from(interval));
    return spans;
}

}  // namespace

StatisticsSnapshot StatisticsSnapshot::withSpans(const SpanParameters& parameters) {
    StatisticsSnapshot snapshot;
    snapshot.updatedAt = parameters.at;
    snapshot.language = parameters.language;
    snapshot.charts = parameters.charts;
    if (parameters.spans)
        snapshot.glass = Artwork::fromSpans(*parameters.spans, parameters.works, parameters.at,
                                            Platform::Calendar::current(), parameters.running);
    return snapshot;
}

StatisticsSnapshot StatisticsSnapshot::withActivities(const ActivityParameters& parameters) {
    std::optional<std::vector<Domain::Activity::Span>> spans;
    if (parameters.activities) spans = spansOf(*parameters.activities);
    return withSpans(SpanParameters{.works = parameters.works,
                                    .at = parameters.at,
                                    .language = parameters.language,
                                    .spans = std::move(spans),
                                    .running = parameters.running,
                                    .charts = parameters.charts});
}

Platform::Awaitable<StatisticsSnapshot> StatisticsSnapshot::make(MakeParameters parameters) {
    const Domain::TimeRange day = ChartSnapshot::dayContaining(parameters.at, parameters.calendar);
    const Domain::FocusAnalysis::Source source = co_await parameters.reader.analysisSource(day, parameters.at);
    co_await Platform::checkCancellation();
    const Domain::FocusAnalysis::Result result = Domain::FocusAnalysis::project(source, std::nullopt, parameters.healthy);
    const Domain::FocusAnalysis::Version version = co_await parameters.reader.analysisVersion();
    if (version != source.version) throw Domain::AnalysisNotReady();

    StatisticsSnapshot snapshot;
    snapshot.updatedAt = parameters.at;
    snapshot.language = parameters.language;
    snapshot.charts = ChartSnapshot::from(result, parameters.calendar);
    snapshot.glass = Artwork::fromSpans(parameters.spans, parameters.works, parameters.at,
                                        Platform::Calendar::current(), parameters.running);
    co_return snapshot;
}

Platform::Awaitable<StatisticsSnapshot> StatisticsSnapshot::makeFromActivities(MakeFromActivitiesParameters parameters) {
    auto making = make(MakeParameters{.reader = parameters.reader,
                                      .works = std::move(parameters.works),
                                      .spans = spansOf(parameters.activities),
                                      .at = parameters.at,
                                      .language = parameters.language,
                                      .calendar = parameters.calendar,
                                      .healthy = parameters.healthy,
                                      .running = parameters.running});
    co_return co_await std::move(making);
}

bool StatisticsSnapshot::hasSameContent(const StatisticsSnapshot& other) const {
    if (language != other.language) return false;
    if (!Platform::Text::canonicallyEqual(notice, other.notice)) return false;
    if (charts.has_value() != other.charts.has_value()) return false;
    if (charts && !charts->hasSameContent(*other.charts)) return false;
    if (glass.has_value() != other.glass.has_value()) return false;
    if (glass && !glass->hasSameContent(*other.glass)) return false;
    return true;
}

bool StatisticsSnapshot::operator==(const StatisticsSnapshot& other) const {
    return updatedAt == other.updatedAt && language == other.language && glass == other.glass &&
           charts == other.charts && Platform::Text::canonicallyEqual(notice, other.notice);
}

nlohmann::ordered_json StatisticsSnapshot::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    Json::set(json, "updatedAt", updatedAt);
    Json::setOptional(json, "language", language);
    Json::setOptional(json, "glass", glass);
    Json::setOptional(json, "charts", charts);
    Json::setOptional(json, "notice", notice);
    return json;
}

StatisticsSnapshot StatisticsSnapshot::fromJson(const nlohmann::json& json) {
    StatisticsSnapshot snapshot;
    snapshot.updatedAt = Json::required<Platform::Instant>(json, "updatedAt");
    snapshot.language = Json::optional<Localization::Language>(json, "language");
    snapshot.glass = Json::optional<Artwork>(json, "glass");
    snapshot.charts = Json::optional<ChartSnapshot>(json, "charts");
    snapshot.notice = Json::optional<std::string>(json, "notice");
    return snapshot;
}

}  // namespace FocusWidgets
