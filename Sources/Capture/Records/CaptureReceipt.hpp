#pragma once

#include "Platform/Foundation/JsonFwd.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <cstdint>

namespace Capture {

// The consumer's word that a batch is stored: the batch's id and the row of the observation the
// store recorded it under.
struct CaptureReceipt {
    Platform::Uuid batchID;
    std::int64_t frameID = 0;

    bool operator==(const CaptureReceipt&) const = default;

    // {"batchID": upper-case UUID text, "frameID": integer}; both required on reading, the UUID in
    // either case.
    void writeJson(Platform::Json::Writer& writer) const;
    static CaptureReceipt readJson(Platform::Json::Reader& reader);
};

}  // namespace Capture
