#include "MacHost/FocusReview/AttemptTimelineModel.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisFormat.hpp"
#include "MacHost/PageKit/SiteIcons.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace MacHost {
namespace {

constexpr double hour = 3600;

// The fraction of the way from `start` through `total` seconds, limited to 0 to 1 (0 for what is
// not a number).
double fraction(Platform::Instant instant, const AttemptTimelineModel::Span& span, double total) {
    const double f = (instant - span.start) / total;
    if (!(f > 0)) return 0;
    return std::min(f, 1.0);
}

}  // namespace

AttemptTimelineModel::Span AttemptTimelineModel::spanOf(const Fields& fields) {
    Platform::Instant earliest = fields.now;
    Platform::Instant latest = fields.now;
    if (!fields.attempts.empty()) {
        earliest = fields.attempts.front().startedAt;
        if (!fields.live) latest = fields.attempts.front().startedAt + fields.attempts.front().seconds;
        for (const Attempt& attempt : fields.attempts) {
            earliest = std::min(earliest, attempt.startedAt);
            if (!fields.live) latest = std::max(latest, attempt.startedAt + attempt.seconds);
        }
    }
    Span span{earliest, latest};
    if (const auto interval = fields.calendar.hourInterval(earliest)) span.start = interval->start;
    if (const auto interval = fields.calendar.hourInterval(latest)) span.end = interval->end;
    if (span.end - span.start < minimumHours * hour) {
        span.end = span.start + minimumHours * hour;
    }
    return span;
}

double AttemptTimelineModel::x(Platform::Instant instant) const { return width * fraction(instant, span, total); }

std::map<std::string, int> AttemptTimelineModel::pack(const std::vector<Attempt>& attempts,
                                                      const std::set<std::string>& marked,
                                                      const std::function<double(Platform::Instant)>& x) {
    std::vector<std::size_t> order(attempts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return attempts[a].startedAt.secondsSinceReference < attempts[b].startedAt.secondsSinceReference;
    });
    std::array<double, laneCount> edges;
    edges.fill(-std::numeric_limits<double>::infinity());
    int cursor = 0;
    std::map<std::string, int> lanes;
    for (std::size_t index : order) {
        const Attempt& attempt = attempts[index];
        const double s = x(attempt.startedAt);
        const double e = x(attempt.startedAt + attempt.seconds);
        const double r = std::max(e, s + minimumBar);
        const double reserved = r + (marked.contains(attempt.id) ? labelRoom : gap);
        int lane = -1;
        for (int offset = 0; offset < laneCount && lane < 0; ++offset) {
            const int candidate = (cursor + offset) % laneCount;
            if (edges[candidate] <= s) lane = candidate;
        }
        if (lane < 0) {
            lane = 0;
            for (int candidate = 1; candidate < laneCount; ++candidate) {
                if (edges[candidate] < edges[lane]) lane = candidate;
            }
        }
        edges[lane] = reserved;
        lanes[attempt.id] = lane;
        cursor = (lane + 1) % laneCount;
    }
    return lanes;
}

std::optional<AttemptGlyph> AttemptTimelineModel::glyph(const Attempt& attempt, const DepartureLookup& departure) {
    switch (attempt.outcome) {
        case Outcome::deepWork: return AttemptSymbol{"checkmark", 9, AttemptSymbol::Weight::bold};
        case Outcome::away: return AttemptSymbol{"figure.walk", 10, AttemptSymbol::Weight::semibold};
        case Outcome::interrupted: {
            const std::optional<Domain::Activity::Task> task =
                departure ? departure(attempt) : std::optional<Domain::Activity::Task>{};
            AttemptSource source{.size = 12};
            if (task) source.appID = task->appID;
            if (attempt.departure) source.name = attempt.departure->app;
            source.site = SiteIcons::host(task ? &*task : nullptr);
            return source;
        }
        default: return std::nullopt;
    }
}

AttemptTimelineModel::AttemptTimelineModel(const Fields& fields, double width_)
    : width(width_), span(spanOf(fields)), total(span.end - span.start) {
    // Ticks on whole hours, at most eight labels. An axis that is not a finite length has none.
    const double roundedHours = std::round(total / hour);
    if (std::isfinite(roundedHours) && roundedHours <= std::numeric_limits<int>::max() / 2) {
        hours = static_cast<int>(roundedHours);
        step = std::max(1, static_cast<int>(std::ceil(roundedHours / 7)));
        const std::string zone = fields.calendar.timeZoneIdentifier();
        for (int k = 0; k <= hours; k += step) {
            Tick tick;
            tick.hour = k;
            tick.at = span.start + k * hour;
            tick.x = x(tick.at);
            tick.label = Localization::date(tick.at, Localization::DatePattern{"HH"}, zone, "en_US_POSIX");
            tick.labelX = k == hours ? tick.x - 14 : tick.x + 2;
            ticks.push_back(std::move(tick));
        }
    }

    if (fields.live) {
        const double xn = x(fields.now);
        marker = Marker{xn, std::min(xn - 12, width - 26)};
    }

    const auto position = [this](Platform::Instant instant) { return x(instant); };
    lanes = pack(fields.attempts, fields.marked, position);
    bars.reserve(fields.attempts.size());
    for (const Attempt& attempt : fields.attempts) {
        Bar bar;
        bar.id = attempt.id;
        bar.outcome = attempt.outcome;
        bar.start = x(attempt.startedAt);
        bar.end = x(attempt.startedAt + attempt.seconds);
        bar.right = std::max(bar.end, bar.start + minimumBar);
        const auto lane = lanes.find(attempt.id);
        bar.lane = lane == lanes.end() ? 0 : lane->second;
        const double row = firstLane + laneHeight * bar.lane;
        bar.y = row + 4;
        const bool isMarked = fields.marked.contains(attempt.id);
        bar.opacity = isMarked ? 1 : 0.5;
        if (isMarked) {
            Label label;
            label.x = bar.right + labelRoom <= width ? bar.right + 3 : bar.start - labelRoom;
            label.y = row;
            label.glyph = glyph(attempt, fields.departure);
            label.minutes = DiagnosisFormat::minutes(attempt.seconds);
            bar.label = std::move(label);
        }
        bars.push_back(std::move(bar));
    }

    accessibilityLabel = Localization::localized("今日尝试");
    accessibilityValue = Localization::localized("%@ 次", std::to_string(fields.attempts.size()));
}

}  // namespace MacHost
