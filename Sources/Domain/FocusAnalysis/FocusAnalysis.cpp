#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include "Platform/Foundation/Json.hpp"

#include <array>
#include <limits>
#include <span>

namespace Domain {

namespace {

using Json = nlohmann::json;

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
    return sum;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
    return product;
}

// Sum of signed counters, held at the ends of the range instead of overflowing.
std::int64_t saturatingSum(std::span<const std::int64_t> values) {
    std::int64_t total = 0;
    for (std::int64_t value : values) {
        if (__builtin_add_overflow(total, value, &total))
            total = value < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return total;
}

}  // namespace

// ---- Source ----

std::uint64_t FocusAnalysis::Source::estimatedBytes() const {
    constexpr std::uint64_t perSpan = 160;
    constexpr std::uint64_t perTask = 1024;
    constexpr std::uint64_t perProof = 1024;
    constexpr std::uint64_t perCoverageRange = 64;
    constexpr std::uint64_t perCheck = 512;

    std::uint64_t total = saturatingMultiply(perSpan, saturatingAdd(foreground.size(), playback.size()));
    for (const auto& task : tasks) {
        total = saturatingAdd(total, perTask);
        total = saturatingAdd(total, task.title.size());
        total = saturatingAdd(total, task.identity.size());
    }
    for (const auto& proof : proofs) {
        total = saturatingAdd(total, perProof);
        total = saturatingAdd(total, saturatingMultiply(perCoverageRange, proof.coverage().size()));
        for (const auto& check : proof.assessment().checks) {
            total = saturatingAdd(total, perCheck);
            total = saturatingAdd(total, check.context.excerpt.size());
            for (const auto& interaction : check.context.interactions) total = saturatingAdd(total, interaction.size());
        }
    }
    return total;
}

bool FocusAnalysis::Source::operator==(const Source& other) const {
    if (!(day == other.day && asOf == other.asOf && version == other.version && foreground == other.foreground &&
          playback == other.playback && tasks == other.tasks && proofs == other.proofs))
        return false;
    if (endings.size() != other.endings.size()) return false;
    for (auto a = endings.begin(), b = other.endings.begin(); a != endings.end(); ++a, ++b) {
        if (!Platform::Text::canonicallyEqual(a->first, b->first) || !(a->second == b->second)) return false;
    }
    return true;
}

// ---- Timeline ----

double FocusAnalysis::seconds(const std::vector<TimeRange>& ranges) {
    double total = 0;
    for (const auto& range : ranges) total += range.end - range.start;
    return total;
}

double FocusAnalysis::Timeline::foregroundSeconds() const { return FocusAnalysis::seconds(foreground); }
double FocusAnalysis::Timeline::deepWorkSeconds() const { return FocusAnalysis::seconds(deepWork); }
double FocusAnalysis::Timeline::playbackSeconds() const { return FocusAnalysis::seconds(playback); }

Json FocusAnalysis::Timeline::toJson() const {
    Json json = Platform::Json::object();
    Platform::Json::set(json, "foreground", foreground);
    Platform::Json::set(json, "deepWork", deepWork);
    Platform::Json::set(json, "playback", playback);
    Platform::Json::set(json, "ongoing", ongoing);
    return json;
}

FocusAnalysis::Timeline FocusAnalysis::Timeline::fromJson(const Json& json) {
    Timeline timeline;
    timeline.foreground = Platform::Json::required<std::vector<TimeRange>>(json, "foreground");
    timeline.deepWork = Platform::Json::required<std::vector<TimeRange>>(json, "deepWork");
    timeline.playback = Platform::Json::required<std::vector<TimeRange>>(json, "playback");
    timeline.ongoing = Platform::Json::required<bool>(json, "ongoing");
    return timeline;
}

// ---- Visits ----

std::int64_t FocusAnalysis::Visits::total() const { return saturatingSum(bins); }

Json FocusAnalysis::Visits::toJson() const {
    Json json = Platform::Json::object();
    Platform::Json::set(json, "bins", bins);
    return json;
}

FocusAnalysis::Visits FocusAnalysis::Visits::fromJson(const Json& json) {
    return Visits{Platform::Json::required<std::vector<std::int64_t>>(json, "bins")};
}

// ---- Cause and reasons ----

std::optional<FocusAnalysis::Cause> FocusAnalysis::cause(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue >= static_cast<std::int64_t>(allCauses.size())) return std::nullopt;
    return allCauses[static_cast<std::size_t>(rawValue)];
}

std::int64_t FocusAnalysis::Reasons::total() const {
    return saturatingSum(std::array{deepWork, pending, judging, unentered, unconfirmed});
}

std::int64_t FocusAnalysis::Reasons::count(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(causes.size())) return 0;
    return causes[static_cast<std::size_t>(index)];
}

Json FocusAnalysis::Reasons::toJson() const {
    Json json = Platform::Json::object();
    Platform::Json::set(json, "deepWork", deepWork);
    Platform::Json::set(json, "pending", pending);
    Platform::Json::set(json, "judging", judging);
    Platform::Json::set(json, "unentered", unentered);
    Platform::Json::set(json, "unconfirmed", unconfirmed);
    Platform::Json::set(json, "causes", causes);
    Platform::Json::set(json, "confirmedSeconds", confirmedSeconds);
    Platform::Json::set(json, "unconfirmedSeconds", unconfirmedSeconds);
    return json;
}

FocusAnalysis::Reasons FocusAnalysis::Reasons::fromJson(const Json& json) {
    using Platform::Json::required;
    Reasons reasons;
    reasons.deepWork = required<std::int64_t>(json, "deepWork");
    reasons.pending = required<std::int64_t>(json, "pending");
    reasons.judging = Platform::Json::optional<std::int64_t>(json, "judging").value_or(0);
    reasons.unentered = required<std::int64_t>(json, "unentered");
    reasons.unconfirmed = required<std::int64_t>(json, "unconfirmed");
    reasons.causes = required<std::vector<std::int64_t>>(json, "causes");
    reasons.confirmedSeconds = required<double>(json, "confirmedSeconds");
    reasons.unconfirmedSeconds = required<double>(json, "unconfirmedSeconds");
    return reasons;
}

// ---- Attempt ----

bool FocusAnalysis::Attempt::Departure::operator==(const Departure& other) const {
    return Platform::Text::canonicallyEqual(app, other.app) && Platform::Text::canonicallyEqual(title, other.title) &&
           Platform::Text::canonicallyEqual(taskID, other.taskID) && at == other.at;
}

bool FocusAnalysis::Attempt::operator==(const Attempt& other) const {
    return Platform::Text::canonicallyEqual(id, other.id) && startedAt == other.startedAt &&
           Platform::Text::canonicallyEqual(app, other.app) && Platform::Text::canonicallyEqual(title, other.title) &&
           Platform::Text::canonicallyEqual(taskID, other.taskID) && seconds == other.seconds &&
           outcome == other.outcome && running == other.running && departure == other.departure;
}

// ---- Result ----

FocusAnalysis::Result FocusAnalysis::Result::suspended() const {
    Result copy = *this;
    copy.timeline.ongoing = false;
    for (auto& attempt : copy.attempts) attempt.running = false;
    copy.nextChange.reset();
    return copy;
}

}  // namespace Domain

std::size_t std::hash<Domain::FocusAnalysis::Version>::operator()(
    const Domain::FocusAnalysis::Version& version) const noexcept {
    std::size_t seed = std::hash<Platform::Uuid>{}(version.store);
    seed ^= std::hash<std::int64_t>{}(version.revision) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
