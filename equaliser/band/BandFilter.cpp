#include "BandFilter.h"

#include "DesignMath.h"

#include <cmath>

namespace {

constexpr float minFrequencyHz = 10.0f;
constexpr float maxFrequencyHz = 20000.0f;
constexpr float minBandwidthOctaves = 0.001f;
constexpr float maxBandwidthOctaves = 20.0f;
constexpr float minGainDb = -20.0f;
constexpr float maxGainDb = 20.0f;
constexpr double halfLn2 = 0.34657359027997264; // ln 2 / 2: octaves to the sinh argument
constexpr double pi = 3.14159265358979323846;

// Replaces a value outside [low, high] by the nearer bound; NaN passes, and is
// caught by the finiteness test of the coefficients.
float limit(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

bool isCachedType(int32_t type) { return type >= Peak; }

} // namespace

void BandFilter::changeType(int32_t type) noexcept {
    currentType = type;
    cachedFrequency = -50.0f;
    cachedBandwidth = -5.0f;
    cachedGain = -100.0f;
    clearHistory();
    leapAge = 0;
    recomputeAll = true;
}

float BandFilter::limitFrequency(float frequency, const double &radiansPerHertz) noexcept {
    const float limited = limit(frequency, minFrequencyHz, maxFrequencyHz);
    const double nyquistLimitHz = maxNyquistFraction * pi / radiansPerHertz;
    if (static_cast<double>(limited) > nyquistLimitHz) return static_cast<float>(nyquistLimitHz);
    return limited;
}

void BandFilter::computeOmega(float frequency, const double &radiansPerHertz) noexcept {
    omega = static_cast<double>(frequency) * radiansPerHertz;
    sineAndCosine(omega, sinOmega, cosOmega);
}

void BandFilter::computeAlpha(double bandwidth) noexcept {
    alpha = sinOmega * hyperbolicSine(halfLn2 * bandwidth * omega / sinOmega);
}

void BandFilter::computeAmplitude(float gain) noexcept {
    amplitude = powerOfTen(static_cast<double>(gain) * 0.025);
}

void BandFilter::design(int16_t type, float frequency, float bandwidth, float gain,
                        const double &radiansPerHertz) noexcept {
    const int32_t wideType = type;
    const double formerA1 = a1, formerA2 = a2;
    const bool newType = wideType != currentType;
    if (newType) changeType(wideType);

    if (!isCachedType(wideType)) {
        computeOmega(limitFrequency(frequency, radiansPerHertz), radiansPerHertz);
        // No upper limit for these types, but a bandwidth of zero or below
        // would leave the section undamped or unstable.
        computeAlpha(bandwidth < minBandwidthOctaves ? minBandwidthOctaves : bandwidth);
    } else {
        designCached(frequency, bandwidth, gain, wideType != Peak, radiansPerHertz);
    }
    recomputeAll = false;
    computeCoefficients(radiansPerHertz > 0.0 && std::isfinite(radiansPerHertz));
    // A new type starts from silence: nothing of the old design is left to ring.
    if (!newType) noteLeap(formerA1, formerA2);
}

// A leap: the denominator moved by more than leapSpan × (1 - |a2|), which is
// about twice the poles' distance from the unit circle. A glide of an octave a
// second at 48 kHz moves a 0.001-octave peak at 4 kHz some 30 times less far
// per poll; a leap across the spectrum, thousands of times as far.
void BandFilter::noteLeap(double formerA1, double formerA2) noexcept {
    constexpr double leapSpan = 64.0;
    const double moved = std::fabs(a1 - formerA1) + std::fabs(a2 - formerA2);
    if (moved > leapSpan * (1.0 - std::fabs(a2))) leapAge = 1;
}

// Repeats only the costly work whose input changed. Each test compares the
// argument as passed with the limited value cached from the last design.
void BandFilter::designCached(float frequency, float bandwidth, float gain, bool shelf,
                              const double &radiansPerHertz) noexcept {
    bool changed = true;
    if (recomputeAll || frequency != cachedFrequency) {
        cachedFrequency = limitFrequency(frequency, radiansPerHertz);
        computeOmega(cachedFrequency, radiansPerHertz);
        cachedBandwidth = limit(bandwidth, minBandwidthOctaves, maxBandwidthOctaves);
        computeAlpha(cachedBandwidth);
        if (recomputeAll || gain != cachedGain) {
            cachedGain = limit(gain, minGainDb, maxGainDb);
            computeAmplitude(cachedGain);
        }
    } else if (gain != cachedGain) {
        cachedGain = limit(gain, minGainDb, maxGainDb);
        computeAmplitude(cachedGain);
        if (bandwidth != cachedBandwidth) {
            cachedBandwidth = limit(bandwidth, minBandwidthOctaves, maxBandwidthOctaves);
            computeAlpha(cachedBandwidth);
        }
    } else if (bandwidth != cachedBandwidth) {
        cachedBandwidth = limit(bandwidth, minBandwidthOctaves, maxBandwidthOctaves);
        computeAlpha(cachedBandwidth);
    } else {
        changed = false;
    }
    if (shelf && changed) shelfBeta = std::sqrt(amplitude) / cachedBandwidth;
}

namespace {

// A low shelf is the bilinear transform of A(s² + βs + A) / (As² + βs + 1),
// whose squared gain at u = Ω² is A²N(u)/D(u) with N = u² + cu + A²,
// D = A²u² + cu + 1 and c = β² − 2A: A⁴ at 0 Hz, 1 at the top, and turning
// only at the roots of cu² + 2(1 + A²)u + c, which exist where c < 0 and are
// u and 1/u, with N/D at one and D/N at the other. A high shelf's is D/N:
// the same largest gain.
double shelfLargestGain(double A, double beta) noexcept {
    const double ends = A > 1.0 ? A * A : 1.0, c = beta * beta - 2.0 * A;
    if (!(c < 0.0)) return ends;
    const double s = 1.0 + A * A;
    const double u = c / -(s + std::sqrt(s * s - c * c)); // the root below one, computed without cancelling
    const double n = (u + c) * u + A * A, d = (A * A * u + c) * u + 1.0;
    const double turning = A * std::sqrt(n > d ? n / d : d / n);
    return turning > ends ? turning : ends;
}

} // namespace

// Each design is the bilinear transform of an analogue section, which keeps
// the largest gain over frequency: so it follows from the design's own
// values, without searching the response, as the bound needs it at every
// design while controls move.
__attribute__((always_inline)) inline double BandFilter::largestGain() const noexcept {
    const double gain = largestGainOfType();
    return std::isfinite(gain) ? gain : 1.0;
}

__attribute__((always_inline)) inline double BandFilter::largestGainOfType() const noexcept {
    switch (currentType) {
    case LoPass:
    case HiPass: {
        // Q = sin ω / 2α; above 1/√2 the response peaks at Q / √(1 - 1/4Q²).
        const double q = sinOmega / (2.0 * alpha), qSquared = q * q;
        return qSquared > 0.5 ? qSquared / std::sqrt(qSquared - 0.25) : 1.0;
    }
    case BandPass1: return sinOmega / (2.0 * alpha); // its gain at the centre is Q
    case Peak: return amplitude > 1.0 ? amplitude * amplitude : 1.0;
    case LoShelf:
    case HiShelf: return bandBound::stable(a1, a2) ? shelfLargestGain(amplitude, shelfBeta) : 1.0;
    default: return 1.0; // band-pass at 0 dB, notch, all-pass, no section
    }
}

void BandFilter::computeCoefficients(bool rateUsable) noexcept {
    const double A = amplitude;
    const double cs = cosOmega;
    const double sn = sinOmega;
    const double al = alpha;
    const double bs = shelfBeta * sn;
    double n0, n1, n2, d0, d1, d2;
    switch (currentType) {
    case LoPass: n0 = (1.0 - cs) / 2.0; n1 = 1.0 - cs; n2 = (1.0 - cs) / 2.0; break;
    case HiPass: n0 = (1.0 + cs) / 2.0; n1 = -(1.0 + cs); n2 = (1.0 + cs) / 2.0; break;
    case BandPass1: n0 = sn / 2.0; n1 = 0.0; n2 = -sn / 2.0; break;
    case BandPass2: n0 = al; n1 = 0.0; n2 = -al; break;
    case Notch: n0 = 1.0; n1 = -2.0 * cs; n2 = 1.0; break;
    case AllPass: n0 = 1.0 - al; n1 = -2.0 * cs; n2 = 1.0 + al; break;
    case Peak:
        n0 = 1.0 + al * A; n1 = -2.0 * cs; n2 = 1.0 - al * A;
        d0 = 1.0 + al / A; d1 = -2.0 * cs; d2 = 1.0 - al / A;
        break;
    case LoShelf:
        n0 = A * ((A + 1.0) - (A - 1.0) * cs + bs);
        n1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
        n2 = A * ((A + 1.0) - (A - 1.0) * cs - bs);
        d0 = (A + 1.0) + (A - 1.0) * cs + bs;
        d1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
        d2 = (A + 1.0) + (A - 1.0) * cs - bs;
        break;
    case HiShelf:
        n0 = A * ((A + 1.0) + (A - 1.0) * cs + bs);
        n1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
        n2 = A * ((A + 1.0) + (A - 1.0) * cs - bs);
        d0 = (A + 1.0) - (A - 1.0) * cs + bs;
        d1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
        d2 = (A + 1.0) - (A - 1.0) * cs - bs;
        break;
    default: passThrough(); return; // no section is defined for other types
    }
    if (currentType <= AllPass) {
        d0 = 1.0 + al;
        d1 = -2.0 * cs;
        d2 = 1.0 - al;
    }
    const double inverseA0 = 1.0 / d0;
    const double c0 = n0 * inverseA0, c1 = n1 * inverseA0, c2 = n2 * inverseA0;
    const double c3 = d1 * inverseA0, c4 = d2 * inverseA0;
    // NaN or infinite controls, or a sample rate that is zero, negative or not
    // finite, would otherwise leave the band dead (or screaming) for good.
    if (!rateUsable || !std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(c2) || !std::isfinite(c3) ||
        !std::isfinite(c4)) {
        passThrough();
        return;
    }
    takeCoefficients(c0, c1, c2, c3, c4);
    bound = bandBound::sectionBoundOf(largestGain(), a1, a2);
}

void BandFilter::passThrough() noexcept {
    takeCoefficients(1.0, 0.0, 0.0, 0.0, 0.0);
    bound = bandBound::sectionBoundOf(1.0, a1, a2);
}

void BandFilter::takeCoefficients(double c0, double c1, double c2, double c3, double c4) noexcept {
    b0 = c0;
    b1 = c1;
    b2 = c2;
    a1 = c3;
    a2 = c4;
}
