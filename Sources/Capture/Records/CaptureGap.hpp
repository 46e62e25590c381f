#pragma once

#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "ruvuzavoreduvoz/Events/GapCause.hpp"

namespace Capture {

// The instant at which capture was interrupted, and why.
struct CaptureGap {
    ruvuzavoreduvoz::GapCause cause = ruvuzavoreduvoz::GapCause::readFailure;
    Platform::Instant at;

    bool operator==(const CaptureGap&) const = default;

    // {"cause": the cause's text, "at": seconds since 2001}, in that order; both required on reading.
    void writeJson(Platform::Json::Writer& writer) const;
    static CaptureGap readJson(Platform::Json::Reader& reader);
};

}  // namespace Capture
