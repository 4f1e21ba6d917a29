#include "BandBound.h"

#include <cmath>

namespace bandBound {

namespace {

// |H(e^{jω})|² at s = sin²(ω/2), as a ratio of sums of squares. In s, unlike
// in cos ω, a narrow section near 0 Hz keeps its resonance apart from the
// band's end: the terms that vanish there are formed from the coefficients'
// sums, which hold them to full precision.
struct SquaredGain {
    double sum, mean, half; // b0 + b1 + b2, b0 + b2, b0 - b2 (and likewise below)
    double aSum, aMean, aHalf;

    double at(double s) const noexcept {
        const double nr = sum - 2.0 * mean * s, dr = aSum - 2.0 * aMean * s;
        const double sinSquared = 4.0 * s * (1.0 - s);
        return (nr * nr + half * half * sinSquared) / (dr * dr + aHalf * aHalf * sinSquared);
    }
};

bool stable(double a1, double a2) noexcept { return std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2; }

} // namespace

double largestGainOf(double b0, double b1, double b2, double a1, double a2, double cosOmega) noexcept {
    if (!stable(a1, a2)) return 1.0;
    // A section above a quarter of the sample rate is taken mirrored, z to
    // -z, which leaves its largest gain as it was and brings it near 0 Hz.
    const double sign = cosOmega < 0.0 ? -1.0 : 1.0;
    b1 *= sign;
    a1 *= sign;
    const SquaredGain g = {b0 + b1 + b2, b0 + b2, b0 - b2, 1.0 + a1 + a2, 1.0 + a2, 1.0 - a2};
    double largest = g.at(0.0);
    const auto consider = [&](double s) {
        if (s >= 0.0 && s <= 1.0) {
            const double gain = g.at(s);
            if (gain > largest) largest = gain;
        }
    };
    consider(1.0);
    consider(0.5 * (1.0 - sign * cosOmega)); // where the design puts its peak or its resonance
    // |H|² = N(s)/D(s) with N and D quadratics in s; its turning points are
    // the roots of N'D - ND', which is a quadratic too.
    const double n0 = g.sum * g.sum, n1 = 4.0 * (g.half * g.half - g.sum * g.mean), n2 = 16.0 * b0 * b2;
    const double d0 = g.aSum * g.aSum, d1 = 4.0 * (g.aHalf * g.aHalf - g.aSum * g.aMean), d2 = 16.0 * a2;
    const double qa = n2 * d1 - n1 * d2, qb = 2.0 * (n2 * d0 - n0 * d2), qc = n1 * d0 - n0 * d1;
    if (qa == 0.0) {
        if (qb != 0.0) consider(-qc / qb);
    } else {
        const double discriminant = qb * qb - 4.0 * qa * qc;
        if (discriminant >= 0.0) {
            const double q = -0.5 * (qb + std::copysign(std::sqrt(discriminant), qb));
            consider(q / qa);
            if (q != 0.0) consider(qc / q);
        }
    }
    const double gain = std::sqrt(largest);
    return std::isfinite(gain) ? gain : 1.0;
}

double peakDecayOf(double a1, double a2) noexcept {
    const double discriminant = a1 * a1 - 4.0 * a2;
    double decay;
    if (discriminant < 0.0) {
        // Complex poles: a2 is the radius squared.
        decay = a2 * a2;
        decay *= decay;
        decay *= decay;
    } else {
        decay = 0.5 * (std::fabs(a1) + std::sqrt(discriminant));
        decay *= decay;
        decay *= decay;
        decay *= decay;
        decay *= decay;
    }
    return decay >= 0.0 && decay < 1.0 ? decay : 1.0;
}

SectionBound sectionBoundOf(double largestGain, double a1, double a2) noexcept {
    SectionBound bound;
    bound.largestGain = largestGain;
    bound.limitPerPeak = margin * larger(bound.largestGain, 1.0);
    bound.headroomShare = 1.0 / bound.limitPerPeak;
    bound.peakDecay = peakDecayOf(a1, a2);
    bound.ceilingPerLimit = bound.peakDecay > 0.0 ? 1.0 / bound.peakDecay : __builtin_inf();
    return bound;
}

} // namespace bandBound
