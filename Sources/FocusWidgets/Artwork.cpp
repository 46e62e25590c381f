#include "FocusWidgets/Artwork.hpp"

#include "Platform/Foundation/Json.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace FocusWidgets {

using Platform::Instant;

namespace {

// A stretch of time in seconds since the reference date; empty unless `end` lies after `start`.
struct Piece {
    double start;
    double end;
};

bool nonEmpty(const Piece& piece) { return piece.end > piece.start; }

// The time `pieces` cover: empty pieces dropped, the rest in time order, overlapping and touching
// pieces joined.
std::vector<Piece> merged(std::vector<Piece> pieces) {
    std::erase_if(pieces, [](const Piece& piece) { return !nonEmpty(piece); });
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
    std::vector<Piece> result;
    result.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        if (!result.empty() && piece.start <= result.back().end)
            result.back().end = std::max(result.back().end, piece.end);
        else
            result.push_back(piece);
    }
    return result;
}

// Calls `emit` with each non-empty stretch of `piece` outside the merged `deepWork`, in time order.
template <class Emit>
void subtract(const Piece& piece, const std::vector<Piece>& deepWork, Emit&& emit) {
    double cursor = piece.start;
    // The merged pieces end in ascending order: skip at once those that end by the cursor.
    auto next = std::partition_point(deepWork.begin(), deepWork.end(),
                                     [cursor](const Piece& work) { return work.end <= cursor; });
    for (; next != deepWork.end() && next->start < piece.end; ++next) {
        if (next->start > cursor) emit(Piece{cursor, std::min(next->start, piece.end)});
        cursor = std::max(cursor, next->end);
        if (cursor >= piece.end) break;
    }
    if (cursor < piece.end) emit(Piece{cursor, piece.end});
}

struct Event {
    double at;
    double change;
};

}  // namespace

Artwork Artwork::fromSpans(const std::vector<Domain::Activity::Span>& spans, const std::vector<Domain::DeepWork>& works,
                           Instant at, const Platform::Calendar& calendar, bool running) {
    Artwork artwork;
    artwork.updatedAt = at;
    artwork.day = calendar.startOfDay(at);
    // Seven calendar days back, so that a change of UTC offset inside the week does not move it.
    const double windowStart = calendar.addingDays(artwork.day, -7).secondsSinceReference;
    const double now = at.secondsSinceReference;
    const double day = artwork.day.secondsSinceReference;

    std::vector<Piece> clippedWork;
    clippedWork.reserve(works.size());
    for (const Domain::DeepWork& work : works)
        clippedWork.push_back({std::max(work.range.start.secondsSinceReference, windowStart),
                               std::min(work.range.end.secondsSinceReference, now)});
    const std::vector<Piece> deepWork = merged(std::move(clippedWork));

    // Switch instants, and the ordinary time before the day.
    std::vector<double> switches;
    std::vector<Piece> ordinaryBefore;
    switches.reserve(spans.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(spans.size());
    // Of spans with one id the last in the list counts: walk from the end, keeping first sightings.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        if (!seen.insert(span->id).second) continue;
        const Piece clipped{std::max(span->range.start.secondsSinceReference, windowStart),
                            std::min(span->range.end.secondsSinceReference, now)};
        if (!nonEmpty(clipped)) continue;
        bool first = true;
        subtract(clipped, deepWork, [&](const Piece& ordinary) {
            if (first) switches.push_back(ordinary.start);
            first = false;
            if (ordinary.start < day) ordinaryBefore.push_back({ordinary.start, std::min(ordinary.end, day)});
        });
    }

    // The rate, from the seven days before the day.
    const auto switchesBefore = std::count_if(switches.begin(), switches.end(), [day](double t) { return t < day; });
    double ordinarySeconds = 0;
    for (const Piece& piece : merged(std::move(ordinaryBefore))) ordinarySeconds += piece.end - piece.start;
    const double rate =
        std::clamp((static_cast<double>(switchesBefore) + 20) * 1.9 / (ordinarySeconds / 60 + 50), 0.25, 2.0);
    artwork.capacity = rate * 45;

    // The day's events: +1 at each switch, a repayment at the end of each piece of deep work.
    std::vector<Event> events;
    for (double t : switches)
        if (t >= day && t <= now) events.push_back({t, 1});
    for (const Piece& work : deepWork) {
        const double start = std::max(work.start, day);
        if (work.end > start) events.push_back({work.end, -(rate * ((work.end - start) / 60))});
    }
    // At one instant a repayment comes before a switch.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.at < b.at || (a.at == b.at && a.change < b.change);
    });

    double debt = 0;
    double peak = 0;
    for (const Event& event : events) {
        debt += event.change;
        if (!(debt >= 0)) debt = 0;
        if (debt > artwork.capacity) debt = artwork.capacity;
        if (event.change > 0) peak = debt;
    }
    artwork.debt = debt < 0.0001 ? 0 : debt;
    artwork.peak = artwork.debt >= peak ? artwork.debt : peak;
    if (running) artwork.focusExpiration = at + 900;
    return artwork;
}

Artwork Artwork::fromActivities(const std::vector<Domain::Activity::Interval>& activities,
                                const std::vector<Domain::DeepWork>& works, Instant at,
                                const Platform::Calendar& calendar, bool running) {
    std::vector<Domain::Activity::Span> spans;
    spans.reserve(activities.size());
    for (const Domain::Activity::Interval& interval : activities) spans.push_back(Domain::Activity::Span::from(interval));
    return fromSpans(spans, works, at, calendar, running);
}

double Artwork::intensity() const {
    const double share = debt / capacity;
    if (!(share >= 0)) return 0;
    return std::min(share, 1.0);
}

std::optional<std::string_view> Artwork::label(Instant at, const Platform::Calendar& calendar) const {
    if (!calendar.isSameDay(at, day) || !(debt > 0)) return std::nullopt;
    const double share = intensity();
    if (focusExpiration && at < *focusExpiration) return share < 0.2 ? "深度专注" : "重新集中";
    return share < 0.55 ? "注意力分散" : "难以深入";
}

bool Artwork::hasSameContent(const Artwork& other) const {
    return day == other.day && debt == other.debt && peak == other.peak && capacity == other.capacity &&
           focusExpiration.has_value() == other.focusExpiration.has_value();
}

nlohmann::ordered_json Artwork::toJson() const {
    namespace Json = Platform::Json;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    Json::set(json, "day", day);
    Json::set(json, "updatedAt", updatedAt);
    Json::set(json, "debt", debt);
    Json::set(json, "peak", peak);
    Json::set(json, "capacity", capacity);
    Json::setOptional(json, "focusExpiration", focusExpiration);
    return json;
}

Artwork Artwork::fromJson(const nlohmann::json& json) {
    namespace Json = Platform::Json;
    Artwork artwork;
    artwork.day = Json::required<Instant>(json, "day");
    artwork.updatedAt = Json::required<Instant>(json, "updatedAt");
    artwork.debt = Json::required<double>(json, "debt");
    artwork.peak = Json::required<double>(json, "peak");
    artwork.capacity = Json::required<double>(json, "capacity");
    artwork.focusExpiration = Json::optional<Instant>(json, "focusExpiration");
    return artwork;
}

}  // namespace FocusWidgets
