#include "Runtime/WorkflowEvents.hpp"

#include <asio/post.hpp>

#include <cmath>
#include <utility>

namespace Runtime {

std::shared_ptr<WorkflowEvents> WorkflowEvents::create(const Platform::Executor& executor) {
    return std::shared_ptr<WorkflowEvents>(new WorkflowEvents(executor));
}

Platform::Awaitable<Platform::Stream<WorkflowEvent>> WorkflowEvents::subscribe() {
    return isolated(subscribeHere(shared_from_this()));
}

Platform::Awaitable<bool> WorkflowEvents::publish(WorkflowEvent event) {
    return isolated(publishHere(shared_from_this(), std::move(event)));
}

Platform::Awaitable<Platform::Stream<WorkflowEvent>> WorkflowEvents::subscribeHere(
    std::shared_ptr<WorkflowEvents> self) {
    const Platform::Uuid id = Platform::Uuid::v4();
    auto pair = Platform::makeStream<WorkflowEvent>(Platform::StreamBuffering::keepingNewest(subscriberBuffer));
    self->listeners_.emplace(id, pair.continuation);
    // The end of the stream may come on any thread: the removal goes to the hub's strand, if the
    // hub still exists by then.
    pair.continuation.onTermination(
        [weak = std::weak_ptr<WorkflowEvents>(self), strand = self->executor(), id] {
            asio::post(strand, [weak, id] {
                if (auto hub = weak.lock()) hub->remove(id);
            });
        });
    co_return std::move(pair.stream);
}

Platform::Awaitable<bool> WorkflowEvents::publishHere(std::shared_ptr<WorkflowEvents> self, WorkflowEvent event) {
    // No wait between the test and the update of lastPublished_.
    if (!std::isfinite(event.confidence) || event.confidence < minimumConfidence || event.confidence > 1) {
        co_return false;
    }
    if (self->lastPublished_ && event.at - *self->lastPublished_ < spacing) {
        co_return false;
    }
    self->lastPublished_ = event.at;
    for (const auto& [id, continuation] : self->listeners_) {
        continuation.yield(event);
    }
    co_return true;
}

void WorkflowEvents::remove(const Platform::Uuid& id) { listeners_.erase(id); }

}  // namespace Runtime
