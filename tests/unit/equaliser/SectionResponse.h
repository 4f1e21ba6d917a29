// What a designed band does to a signal, worked out from its stored
// coefficients alone: H(e^jw) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
#pragma once

#include "BandFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

constexpr double pi = 3.14159265358979323846;

inline std::complex<double> responseAt(const BandFilter &band, double omega) {
    const std::complex<double> z1 = std::polar(1.0, -omega);
    const std::complex<double> z2 = z1 * z1;
    return (band.b0 + band.b1 * z1 + band.b2 * z2) / (1.0 + band.a1 * z1 + band.a2 * z2);
}

inline double gainDbAt(const BandFilter &band, double omega) {
    return 20.0 * std::log10(std::abs(responseAt(band, omega)));
}

// Both poles strictly inside the unit circle (the stability triangle of a
// second-order denominator 1 + a1 z^-1 + a2 z^-2).
inline bool polesInsideUnitCircle(const BandFilter &band) {
    return std::fabs(band.a2) < 1.0 && std::fabs(band.a1) < 1.0 + band.a2;
}

// The larger pole magnitude: the roots of z^2 + a1 z + a2.
inline double largestPoleRadius(const BandFilter &band) {
    const std::complex<double> root = std::sqrt(std::complex<double>(band.a1 * band.a1 - 4.0 * band.a2, 0.0));
    return std::max(std::abs((-band.a1 + root) / 2.0), std::abs((-band.a1 - root) / 2.0));
}

inline bool coefficientsFinite(const BandFilter &band) {
    return std::isfinite(band.b0) && std::isfinite(band.b1) && std::isfinite(band.b2) && std::isfinite(band.a1) &&
           std::isfinite(band.a2);
}

inline bool isPassThrough(const BandFilter &band) {
    return band.b0 == 1.0 && band.b1 == 0.0 && band.b2 == 0.0 && band.a1 == 0.0 && band.a2 == 0.0;
}

inline bool sameCoefficients(const BandFilter &x, const BandFilter &y) {
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

// The angle in (low, high) at which the gain crosses levelDb, by bisection;
// the gain must lie on opposite sides of the level at the two ends.
inline double crossingOmega(const BandFilter &band, double levelDb, double low, double high) {
    const bool lowAbove = gainDbAt(band, low) > levelDb;
    for (int i = 0; i < 200; ++i) {
        const double middle = 0.5 * (low + high);
        if ((gainDbAt(band, middle) > levelDb) == lowAbove)
            low = middle;
        else
            high = middle;
    }
    return 0.5 * (low + high);
}

// Width in octaves between the two crossings of levelDb around omegaCentre.
inline double widthOctavesAt(const BandFilter &band, double levelDb, double omegaCentre) {
    const double lower = crossingOmega(band, levelDb, 1e-9, omegaCentre);
    const double upper = crossingOmega(band, levelDb, omegaCentre, pi - 1e-9);
    return std::log2(upper / lower);
}

// The section's quality for a bandwidth in octaves, as the design maps one to
// the other; low-pass, high-pass and the bandwidth-dependent band-pass reach
// this gain at their frequency.
inline double qualityForBandwidth(double bandwidthOctaves, double omega) {
    return 1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0 * bandwidthOctaves * omega / std::sin(omega)));
}

// The design scale the tests' bands are designed at, as an instance hands it over.
inline double testRadiansPerHertz = 2.0 * pi / 44100.0;

inline void useSampleRate(double rate) { testRadiansPerHertz = 2.0 * pi / rate; }

inline BandFilter designed(int16_t type, float frequency, float bandwidth, float gain) {
    BandFilter band;
    band.design(type, frequency, bandwidth, gain, testRadiansPerHertz);
    return band;
}
