#include "FocusWidgets/WidgetPublication.hpp"

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

namespace FocusWidgets {

void WidgetPublication::followClock(Platform::Instant at) {
    if (at < attemptedAt) attemptedAt = at;
    if (at < publishedAt) publishedAt = at;
}

bool WidgetPublication::isDue(Platform::Instant at, bool force) {
    followClock(at);
    return force || at - attemptedAt >= refreshInterval;
}

bool WidgetPublication::shouldPublish(const StatisticsSnapshot& snapshot, bool force) {
    const Platform::Instant t = snapshot.updatedAt;
    followClock(t);
    if (force) {
        attemptedAt = t;
        return true;
    }
    if (t - attemptedAt < refreshInterval) return false;
    attemptedAt = t;
    if (t - publishedAt >= heartbeatInterval) return true;
    if (!previous) return true;
    return !previous->hasSameContent(snapshot);
}

void WidgetPublication::didPublish(const StatisticsSnapshot& snapshot) {
    previous = snapshot;
    attemptedAt = snapshot.updatedAt;
    publishedAt = snapshot.updatedAt;
    failure.reset();
}

void WidgetPublication::didFail(const std::exception_ptr& error, Platform::Instant at) {
    attemptedAt = at;
    try {
        std::rethrow_exception(error);
    } catch (const Domain::AnalysisNotReady&) {
        return;
    } catch (const std::exception& other) {
        failure = other.what();
    } catch (...) {
        failure = "unknown error";
    }
}

void WidgetPublication::didCheck(Platform::Instant at) {
    attemptedAt = at;
    failure.reset();
}

}  // namespace FocusWidgets
