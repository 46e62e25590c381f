#include "MacHost/Composition/ObservationOnlyModel.hpp"

#include "Platform/Concurrency/CancellationError.hpp"

namespace MacHost {

Platform::Awaitable<Domain::Cognition> ObservationOnlyModel::cognition(Domain::FocusInput) {
    co_return Domain::Cognition{.demand = Domain::Cognition::Demand::unknown, .confidence = 0};
}

Platform::Awaitable<Domain::Relation> ObservationOnlyModel::relation(Domain::FocusInput::Context, Domain::FocusInput::Context) {
    throw Platform::CancellationError();
    co_return Domain::Relation{};
}

}  // namespace MacHost
