#pragma once

#include "MacHost/Shell/TolviEyeSample.hpp"

#include <vector>

namespace MacHost {

// One picture of the mascot's eyes, left eye first.
struct TolviFrame {
    std::vector<TolviEyeSample> eyes;

    // The visual difference to `other` in points: over the eyes paired in order, the largest of
    // |Δtx|, |Δty|, |Δwidth|, |Δheight| and 2.5 × the largest change of the linear part; infinite
    // when a pair differs in `cross` or `inward`; 0 when either frame has no eyes.
    double distance(const TolviFrame& other) const;

    friend bool operator==(const TolviFrame&, const TolviFrame&) = default;
};

}  // namespace MacHost
