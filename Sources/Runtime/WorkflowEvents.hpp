#pragma once

#include "Domain/Focus/DeepWork.hpp"
#include "Platform/Concurrency/Actor.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Stream.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace Runtime {

class RuntimeProbe;

// The in-process announcement that a confirmed piece of deep work happened.
struct WorkflowEvent {
    // The kind of every workflow event.
    static constexpr std::string_view event = Domain::DeepWork::label;

    Domain::DeepWork session{};
    // When the runtime confirmed it.
    Platform::Instant at{};
    // The confidence of the attempt that produced it.
    double confidence = 0;

    bool operator==(const WorkflowEvent&) const = default;
};

// A publish-and-subscribe hub for workflow events. It accepts an event only with a confidence from
// 0.75 to 1 and at least 300 seconds after the last accepted one (an event dated earlier is
// refused too), and hands each accepted event to every current subscriber. Calls run one at a time
// on the hub's strand.
class WorkflowEvents : public Platform::Actor, public std::enable_shared_from_this<WorkflowEvents> {
public:
    static constexpr double minimumConfidence = 0.75;
    static constexpr double spacing = 300;
    // How many unread events a subscriber's stream keeps: the newest ones.
    static constexpr std::size_t subscriberBuffer = 10000;

    static std::shared_ptr<WorkflowEvents> create(const Platform::Executor& executor);

    // A stream of every event accepted after this call. Ending it (dropping it, or cancelling its
    // reader) removes the subscriber; the hub never ends a stream itself.
    Platform::Awaitable<Platform::Stream<WorkflowEvent>> subscribe();
    // Offers `event`: whether it was accepted and sent. A refused event changes nothing; an
    // accepted one throttles later ones even when nobody subscribes.
    Platform::Awaitable<bool> publish(WorkflowEvent event);

private:
    friend class RuntimeProbe;
    explicit WorkflowEvents(const Platform::Executor& executor) : Actor(executor) {}

    static Platform::Awaitable<Platform::Stream<WorkflowEvent>> subscribeHere(std::shared_ptr<WorkflowEvents> self);
    static Platform::Awaitable<bool> publishHere(std::shared_ptr<WorkflowEvents> self, WorkflowEvent event);
    // Forgets a subscriber, on the strand; the stream is not finished.
    void remove(const Platform::Uuid& id);

    std::map<Platform::Uuid, Platform::Continuation<WorkflowEvent>> listeners_;
    std::optional<Platform::Instant> lastPublished_;
};

}  // namespace Runtime
