#pragma once

#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <exception>
#include <string>

namespace Platform {

// The error with which an operation of a cancelled task ends. Recognised by its type: whoever
// reduces errors to causes treats it as "the caller gave up", never as a fault.
class CancellationError final : public Error {
public:
    std::string domain() const override { return "Platform.CancellationError"; }
    std::int64_t code() const override { return 1; }
    std::string message() const override { return "The task was cancelled."; }
};

// Whether `error` holds a CancellationError.
bool isCancellation(const std::exception_ptr& error);

}  // namespace Platform
