#include "MacHost/Shell/TolviFrame.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MacHost {

double TolviFrame::distance(const TolviFrame& other) const {
    double largest = 0;
    const std::size_t pairs = std::min(eyes.size(), other.eyes.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const TolviEyeSample& l = eyes[i];
        const TolviEyeSample& r = other.eyes[i];
        if (l.cross != r.cross || l.inward != r.inward) return std::numeric_limits<double>::infinity();
        const double linear = std::max({std::abs(l.transform.a - r.transform.a), std::abs(l.transform.b - r.transform.b),
                                        std::abs(l.transform.c - r.transform.c), std::abs(l.transform.d - r.transform.d)});
        largest = std::max({largest, std::abs(l.transform.tx - r.transform.tx), std::abs(l.transform.ty - r.transform.ty),
                            std::abs(l.width - r.width), std::abs(l.height - r.height), 2.5 * linear});
    }
    return largest;
}

}  // namespace MacHost
