#pragma once

#include <string>

namespace Platform {

// The shortest decimal text that reads back to exactly `value`, in plain notation (never an
// exponent), with ".0" after whole numbers: 1700000000.0 -> "1700000000.0", 0.1 -> "0.1",
// -2.0 -> "-2.0", 1e-7 -> "0.0000001", 1e21 -> "1000000000000000000000.0", -0.0 -> "-0.0".
// Non-finite values give "nan", "inf" and "-inf".
std::string numberText(double value);

}  // namespace Platform
