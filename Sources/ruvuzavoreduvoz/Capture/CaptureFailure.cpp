#include "ruvuzavoreduvoz/Capture/CaptureFailure.hpp"

namespace ruvuzavoreduvoz {

GapCause gapCause(const CaptureError& error) {
    switch (error.kind()) {
        case CaptureError::Kind::permission: return GapCause::permission;
        case CaptureError::Kind::protectedInput: return GapCause::protectedInput;
        case CaptureError::Kind::excluded: return GapCause::excluded;
        case CaptureError::Kind::noForeground: return GapCause::noForeground;
        case CaptureError::Kind::system:
        case CaptureError::Kind::incoherent:
        case CaptureError::Kind::timeout:
        case CaptureError::Kind::overflow: return GapCause::readFailure;
    }
    return GapCause::readFailure;
}

GapCause gapCause(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const CaptureError& error) {
        return gapCause(error);
    } catch (...) {
    }
    return GapCause::readFailure;
}

}  // namespace ruvuzavoreduvoz
