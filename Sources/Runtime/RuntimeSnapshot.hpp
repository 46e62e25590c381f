#pragma once

#include "Domain/Activity.hpp"
#include "Domain/Focus/FocusState.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {

// What the interface needs to know about the runtime at one moment. Travels by copy, in memory only;
// copies share the activity listing, which nobody changes once published.
struct RuntimeSnapshot {
    // Started and not stopped.
    bool running = false;
    // The verdict to show; its generation is the runtime's epoch.
    Domain::FocusState focus{};
    // The task the user is on now; none while the focus is suspended.
    std::optional<Domain::Activity::Task> currentTask{};
    // The tasks and timeline spans of the activity listing of the last 8 days, in its order. Never
    // null: empty lists until a listing was read.
    std::shared_ptr<const std::vector<Domain::Activity::Task>> tasks =
        std::make_shared<const std::vector<Domain::Activity::Task>>();
    std::shared_ptr<const std::vector<Domain::Activity::Span>> spans =
        std::make_shared<const std::vector<Domain::Activity::Span>>();
    // Seconds of the running session's confirmed pieces within the last 8 days; 0 without one.
    double deepWorkDuration = 0;
    // The runtime's failure text, or the text of a failed read of this publication.
    std::optional<std::string> failure{};
    // The instant of the publication that built it.
    Platform::Instant updatedAt{};
};

}  // namespace Runtime
