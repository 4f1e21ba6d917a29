/*
 * Reduces a section's gain and pole coefficients to per-poll factors, deriving the decay before
 * the ceiling that inverts it.
 */
#include "BandBound.h"

#include <cmath>

namespace bandBound {

double peakDecayOf(double a1, double a2) noexcept {
    const double discriminant = a1 * a1 - 4.0 * a2;
    double decay;
    if (discriminant < 0.0) {
        // Complex poles: a2 is the radius squared.
        decay = a2 * a2;
        decay *= decay;
        decay *= decay;
    } else {
        // Real poles: the larger magnitude, so a1 = -1.3, a2 = 0.4 gives 0.5 × (1.3 + 0.3) = 0.8.
        decay = 0.5 * (std::fabs(a1) + std::sqrt(discriminant));
        decay *= decay;
        decay *= decay;
        decay *= decay;
        decay *= decay;
    }
    // NaN fails both comparisons, so it too becomes 1.
    return decay >= 0.0 && decay < 1.0 ? decay : 1.0;
}

SectionBound sectionBoundOf(double largestGain, double a1, double a2) noexcept {
    SectionBound bound;
    bound.largestGain = largestGain;
    bound.limitPerPeak = margin * larger(bound.largestGain, 1.0);
    bound.headroomShare = 1.0 / bound.limitPerPeak;
    bound.peakDecay = peakDecayOf(a1, a2);
    // Zero decay gives infinity, which judge() caps at floatRange.
    bound.ceilingPerLimit = bound.peakDecay > 0.0 ? 1.0 / bound.peakDecay : __builtin_inf();
    return bound;
}

} // namespace bandBound
