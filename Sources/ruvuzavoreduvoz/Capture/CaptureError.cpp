#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"

namespace ruvuzavoreduvoz {

std::string CaptureError::message() const {
    switch (kind_) {
        case Kind::system: return "Capture failed with status " + std::to_string(status_);
        case Kind::permission: return "Accessibility permission is missing";
        case Kind::protectedInput: return "Secure text entry is active";
        case Kind::excluded: return "The window is excluded from capture";
        case Kind::noForeground: return "There is no frontmost application or window";
        case Kind::incoherent: return "The frontmost window changed during capture";
        case Kind::timeout: return "An accessibility read timed out";
        case Kind::overflow: return "A capture buffer is full";
    }
    return Error::message();
}

std::string_view CaptureError::caseName() const {
    switch (kind_) {
        case Kind::system: return "system";
        case Kind::permission: return "permission";
        case Kind::protectedInput: return "protectedInput";
        case Kind::excluded: return "excluded";
        case Kind::noForeground: return "noForeground";
        case Kind::incoherent: return "incoherent";
        case Kind::timeout: return "timeout";
        case Kind::overflow: return "overflow";
    }
    return "system";
}

}  // namespace ruvuzavoreduvoz
