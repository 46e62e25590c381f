#pragma once

#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <string>

namespace LocalStore {

// A capture batch that has no JSON form. Domain "LocalStore.CaptureEncodingError".
enum class CaptureEncodingErrorCode : std::int64_t {
    // A floating-point value of the batch is NaN or infinite.
    nonFiniteNumber = 0,
};

class CaptureEncodingError : public Platform::CaseError<CaptureEncodingErrorCode> {
public:
    explicit CaptureEncodingError(CaptureEncodingErrorCode code = CaptureEncodingErrorCode::nonFiniteNumber)
        : CaseError(code, "The capture batch holds a number that is not finite") {}

    std::string domain() const override { return "LocalStore.CaptureEncodingError"; }
};

}  // namespace LocalStore
