#pragma once

#include "Domain/Focus/Cognition.hpp"
#include "Domain/Focus/FocusInput.hpp"
#include "Domain/Focus/Relation.hpp"
#include "Platform/Concurrency/Awaitable.hpp"

namespace Domain {

// A language-model client that judges the user's material. Callable from any executor; a failure
// is thrown from the awaited operation. Arguments are taken by value so that they outlive the
// caller's frame while the operation waits.
class FocusClassifying {
public:
    virtual ~FocusClassifying() = default;

    // How demanding the material of the request is.
    virtual Platform::Awaitable<Cognition> cognition(FocusInput request) = 0;

    // Whether `current` continues `anchor`, the context on which the attempt was opened.
    virtual Platform::Awaitable<Relation> relation(FocusInput::Context anchor, FocusInput::Context current) = 0;
};

}  // namespace Domain
