#pragma once

#include "Intelligence/ModelFailure.hpp"
#include "Platform/Foundation/Json.hpp"

#include <ostream>

namespace Intelligence {

// Failures in test messages as their JSON.
inline void PrintTo(const ModelFailure& failure, std::ostream* out) { *out << Platform::Json::dump(failure.toJson()); }

}  // namespace Intelligence
