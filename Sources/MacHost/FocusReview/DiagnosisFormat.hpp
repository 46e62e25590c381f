#pragma once

// The minute, clock, count and outcome texts of the focus review pages.

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"

#include <string>

namespace MacHost::DiagnosisFormat {

// The whole minutes of `seconds` followed by a prime ("121′"); "0′" unless the seconds are greater
// than 0 and finite, and also from 2^63 seconds on, which no whole number of minutes holds. Not
// looked up.
std::string minutes(double seconds);

// "H:MM" of the whole minutes as for `minutes` (hours not limited to 24); "0:00" where `minutes`
// gives "0′". Not looked up.
std::string clock(double seconds);

// The outcome's text in the interface language.
std::string label(Domain::FocusAnalysis::Attempt::Outcome outcome);

// A count as the interface language writes integers ("1,234", "1.234").
std::string count(long long value);

}  // namespace MacHost::DiagnosisFormat
