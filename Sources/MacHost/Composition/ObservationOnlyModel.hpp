#pragma once

#include "Intelligence/Intelligence.hpp"

#include <optional>
#include <string>

namespace MacHost {

// The language model of the capture-baseline run: it counts as available and never asks a model.
// Every cognition is "unknown" with confidence 0, answered at once without looking at the request;
// every relation fails as cancelled. Stateless: may be called from any executor.
class ObservationOnlyModel final : public Intelligence::Intelligence {
public:
    std::optional<std::string> unavailableReason() const override { return std::nullopt; }
    Platform::Awaitable<Domain::Cognition> cognition(Domain::FocusInput request) override;
    Platform::Awaitable<Domain::Relation> relation(Domain::FocusInput::Context anchor,
                                                   Domain::FocusInput::Context current) override;
};

}  // namespace MacHost
