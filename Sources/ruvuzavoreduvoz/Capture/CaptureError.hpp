#pragma once

#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvuzavoreduvoz {

// The failures of capture. Bridged to the domain "ruvuzavoreduvoz.CaptureError" with the code of
// the case: `system` 0, then the others in order up to `overflow` 7.
class CaptureError : public Platform::Error {
public:
    enum class Kind : std::int64_t {
        // A failure with a status code; the recorder uses -1 when asked to start while it is
        // recording or stopping, or when stopped or restarted while it starts.
        system = 0,
        // The process does not hold the accessibility permission.
        permission = 1,
        // Secure text entry is active.
        protectedInput = 2,
        // The application, window or page is excluded by the capture rules.
        excluded = 3,
        // No frontmost application or window.
        noForeground = 4,
        // The frontmost application or window changed while the snapshot was taken, or the
        // snapshot belongs to another application than the sample.
        incoherent = 5,
        // An accessibility read ran past its time limit.
        timeout = 6,
        // An event or batch buffer is full.
        overflow = 7,
    };

    static constexpr const char* errorDomain = "ruvuzavoreduvoz.CaptureError";

    static CaptureError system(std::int32_t status) { return CaptureError(Kind::system, status); }
    static CaptureError permission() { return CaptureError(Kind::permission); }
    static CaptureError protectedInput() { return CaptureError(Kind::protectedInput); }
    static CaptureError excluded() { return CaptureError(Kind::excluded); }
    static CaptureError noForeground() { return CaptureError(Kind::noForeground); }
    static CaptureError incoherent() { return CaptureError(Kind::incoherent); }
    static CaptureError timeout() { return CaptureError(Kind::timeout); }
    static CaptureError overflow() { return CaptureError(Kind::overflow); }

    Kind kind() const { return kind_; }
    // The status code of `system`; 0 for the other cases.
    std::int32_t status() const { return status_; }

    std::string domain() const override { return errorDomain; }
    std::int64_t code() const override { return static_cast<std::int64_t>(kind_); }
    std::string message() const override;
    // The case's name, as the capture-baseline files write it: "system", "permission", ...,
    // "overflow".
    std::string_view caseName() const;

    // Same case and, for `system`, the same status.
    friend bool operator==(const CaptureError& a, const CaptureError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

private:
    explicit CaptureError(Kind kind, std::int32_t status = 0) : kind_(kind), status_(status) {}

    Kind kind_;
    std::int32_t status_;
};

}  // namespace ruvuzavoreduvoz
