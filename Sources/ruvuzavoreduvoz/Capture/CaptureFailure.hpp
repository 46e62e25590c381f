#pragma once

#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"
#include "ruvuzavoreduvoz/Events/GapCause.hpp"

#include <exception>

namespace ruvuzavoreduvoz {

// The gap a failed capture leaves in the record: `permission`, `protectedInput`, `excluded` and
// `noForeground` keep their own cause; every other capture error, and every error that is not a
// capture error, is a read failure.
GapCause gapCause(const CaptureError& error);
GapCause gapCause(const std::exception_ptr& failure);

}  // namespace ruvuzavoreduvoz
