#include "MacHost/Timeline/ActivityIndexModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Override.hpp"

#include <cmath>
#include <utility>

namespace MacHost {

using Domain::TimeRange;
using Platform::Instant;

// What a request captures when it starts.
struct ActivityIndexModel::Request {
    ActivityIndexModel::Listing listing;
    TimeRange range{};
    Platform::Calendar calendar;
    Localization::Language language;
    Platform::Executor work;
    std::uint64_t epoch = 0;
};

std::optional<ActivityIndexModel::Span> ActivityIndexModel::spanOf(int days) {
    for (const Span candidate : spans)
        if (static_cast<int>(candidate) == days) return candidate;
    return std::nullopt;
}

std::shared_ptr<ActivityIndexModel> ActivityIndexModel::make(Platform::Executor main,
                                                             std::shared_ptr<Platform::Clock> clock,
                                                             Platform::Calendar calendar, Platform::Executor work) {
    return std::make_shared<ActivityIndexModel>(Token{}, std::move(main), std::move(clock), std::move(calendar),
                                                std::move(work));
}

ActivityIndexModel::ActivityIndexModel(Token, Platform::Executor main, std::shared_ptr<Platform::Clock> clock,
                                       Platform::Calendar calendar, Platform::Executor work)
    : main_(std::move(main)),
      work_(std::move(work)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      settling_(main_, clock_, settleDelay) {}

ActivityIndexModel::~ActivityIndexModel() { cancelWork(); }

void ActivityIndexModel::cancelWork() {
    if (request_) request_->cancel();
    settling_.stop();
}

void ActivityIndexModel::setSpan(Span value) {
    if (value == *span) return;
    span = value;
    reload();
}

TimeRange ActivityIndexModel::range() const {
    const Instant end = TodayActivity::day(clock_->now(), calendar_).end;
    const Instant start = calendar_.addingDays(end, -static_cast<int>(*span));
    if (!std::isfinite(start.secondsSinceReference)) return TimeRange{end, end};
    return TimeRange{start, end};
}

void ActivityIndexModel::reload() {
    if (!visible_ || !listing_) return;
    Request request{listing_, range(), calendar_, Localization::language(), work_, ++epoch_};
    if (request_) request_->cancel();
    loading = true;
    failed = false;
    stale_ = false;
    readAt_ = clock_->now();
    auto body = run(weak_from_this(), std::move(request));
    request_ = Platform::spawn(main_, std::move(body));
}

Platform::Awaitable<ActivityIndex> ActivityIndexModel::build(TodayActivity::Source source, TimeRange range,
                                                             Platform::Calendar calendar) {
    co_return ActivityIndex(source, range, calendar);
}

Platform::Awaitable<void> ActivityIndexModel::run(std::weak_ptr<ActivityIndexModel> model, Request request) {
    std::optional<TodayActivity::Source> source;
    try {
        auto reading = request.listing(request.range);
        source = co_await std::move(reading);
    } catch (...) {
        source.reset();
    }
    const bool cancelled = co_await Platform::isCancelled();
    if (!source) {
        const auto self = model.lock();
        if (!self || cancelled || self->epoch_ != request.epoch) co_return;
        self->loading = false;
        self->failed = true;
        self->request_.reset();
        co_return;
    }
    if (cancelled) co_return;

    // The build sees the language of the moment the request began, and only the build does: the
    // binding belongs to its own task on the background executor.
    auto building = Localization::override.withValue(std::optional<Localization::Language>(request.language),
                                                     build(std::move(*source), request.range, request.calendar));
    const auto builder = Platform::spawn(request.work, std::move(building));
    auto built = builder.value();
    std::optional<ActivityIndex> result;
    try {
        result.emplace(co_await std::move(built));
    } catch (...) {
        // The build never fails; a failure here is the executor's, dropped like a late result.
        co_return;
    }

    const bool cancelledSince = co_await Platform::isCancelled();
    const auto self = model.lock();
    if (!self || cancelledSince || self->epoch_ != request.epoch) co_return;
    self->index = std::move(result);
    self->loading = false;
    self->request_.reset();
}

void ActivityIndexModel::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (!visible) {
        ++epoch_;
        if (request_) request_->cancel();
        request_.reset();
        settling_.cancel();
        loading = false;
        return;
    }
    const Instant current = clock_->now();
    // An index of another span (chosen while hidden, or just before hiding) is never shown
    // under the current one.
    if (!*index || (*index)->range() != range() || stale_ || !readAt_ || current - *readAt_ >= freshness) reload();
}

void ActivityIndexModel::invalidate() {
    stale_ = true;
    if (!visible_) return;
    settling_.start([model = weak_from_this()] {
        const auto self = model.lock();
        if (self && self->visible_) self->reload();
    });
}

void ActivityIndexModel::shutdown() {
    ++epoch_;
    cancelWork();
}

}  // namespace MacHost
