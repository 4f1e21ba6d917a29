#include "BandBound.h"

#include <cmath>

namespace bandBound {

namespace {

// |H(e^{jω})|² at c = cos ω, as a ratio of sums of squares, so that neither
// side cancels where a narrow section's denominator nearly vanishes.
double squaredGainAt(double c, double b0, double b1, double b2, double a1, double a2) noexcept {
    const double s2 = (1.0 - c) * (1.0 + c);
    const double nr = (b0 + b2) * c + b1, ni = b0 - b2;
    const double dr = (1.0 + a2) * c + a1, di = 1.0 - a2;
    return (nr * nr + ni * ni * s2) / (dr * dr + di * di * s2);
}

bool stable(double a1, double a2) noexcept { return std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2; }

} // namespace

double largestGainOf(double b0, double b1, double b2, double a1, double a2, double cosOmega) noexcept {
    if (!stable(a1, a2)) return 1.0;
    double largest = squaredGainAt(1.0, b0, b1, b2, a1, a2);
    const auto consider = [&](double c) {
        if (c >= -1.0 && c <= 1.0) {
            const double g = squaredGainAt(c, b0, b1, b2, a1, a2);
            if (g > largest) largest = g;
        }
    };
    consider(-1.0);
    consider(cosOmega); // where the design puts its peak or its resonance
    // |H|² = N(c)/D(c) with N and D quadratics in c; its turning points are
    // the roots of N'D - ND', which is a quadratic too.
    const double n2 = 4.0 * b0 * b2, n1 = 2.0 * b1 * (b0 + b2), n0 = b1 * b1 + (b0 - b2) * (b0 - b2);
    const double d2 = 4.0 * a2, d1 = 2.0 * a1 * (1.0 + a2), d0 = a1 * a1 + (1.0 - a2) * (1.0 - a2);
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

SectionBound sectionBoundOf(double b0, double b1, double b2, double a1, double a2, double cosOmega) noexcept {
    SectionBound bound;
    bound.largestGain = largestGainOf(b0, b1, b2, a1, a2, cosOmega);
    bound.limitPerPeak = margin * larger(bound.largestGain, 1.0);
    bound.headroomShare = 1.0 / bound.limitPerPeak;
    bound.peakDecay = peakDecayOf(a1, a2);
    bound.ceilingPerLimit = bound.peakDecay > 0.0 ? 1.0 / bound.peakDecay : __builtin_inf();
    return bound;
}

} // namespace bandBound
