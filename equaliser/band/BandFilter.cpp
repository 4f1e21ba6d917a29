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

__attribute__((always_inline)) inline void BandFilter::computeOmega(float frequency,
                                                                    const double &radiansPerHertz) noexcept {
    omega = static_cast<double>(frequency) * radiansPerHertz;
    sineAndCosine(omega, sinOmega, cosOmega);
}

__attribute__((always_inline)) inline void BandFilter::computeAlpha(double bandwidth) noexcept {
    alpha = sinOmega * hyperbolicSine(halfLn2 * bandwidth * omega / sinOmega);
}

__attribute__((always_inline)) inline void BandFilter::computeAmplitude(float gain) noexcept {
    amplitude = powerOfTen(static_cast<double>(gain) * 0.025);
}

void BandFilter::design(int16_t type, float frequency, float bandwidth, float gain,
                        const double &radiansPerHertz) noexcept {
    BandFilter *const self[] = {this};
    const DesignRequest request = {type, frequency, bandwidth, gain};
    designTogether(self, &request, 1, radiansPerHertz);
}

void BandFilter::designTogether(BandFilter *const bands[], const DesignRequest requests[], int32_t count,
                                const double &radiansPerHertz) noexcept {
    constexpr int32_t most = 8;
    const bool rateUsable = radiansPerHertz > 0.0 && std::isfinite(radiansPerHertz);
    for (int32_t from = 0; from < count; from += most) {
        const int32_t to = from + most < count ? from + most : count;
        DesignPlan plans[most];
        for (int32_t i = from; i < to; ++i) bands[i]->plan(plans[i - from], requests[i], radiansPerHertz);
        for (int32_t i = from; i < to; ++i) {
            const DesignPlan &p = plans[i - from];
            if (p.omega) bands[i]->computeOmega(p.frequency, radiansPerHertz);
            if (p.amplitude) bands[i]->computeAmplitude(p.gain);
        }
        for (int32_t i = from; i < to; ++i) {
            const DesignPlan &p = plans[i - from];
            if (p.alpha) bands[i]->computeAlpha(p.bandwidth);
        }
        for (int32_t i = from; i < to; ++i) bands[i]->finish(plans[i - from], rateUsable);
    }
}

// In place, field by field: a plan built apart and copied in would be read
// in wider pieces than it was written, which waits for the stores.
__attribute__((always_inline)) inline void BandFilter::plan(DesignPlan &plan, const DesignRequest &request,
                                                            const double &radiansPerHertz) noexcept {
    plan.omega = plan.alpha = plan.amplitude = plan.shelfBeta = false;
    plan.formerA1 = a1;
    plan.formerA2 = a2;
    const int32_t wideType = request.type;
    plan.newType = wideType != currentType;
    if (plan.newType) changeType(wideType);

    if (!isCachedType(wideType)) {
        plan.frequency = limitFrequency(request.frequency, radiansPerHertz);
        // No upper limit for these types, but a bandwidth of zero or below
        // would leave the section undamped or unstable.
        plan.bandwidth = request.bandwidth < minBandwidthOctaves ? minBandwidthOctaves : request.bandwidth;
        plan.omega = plan.alpha = true;
    } else {
        planCached(plan, request, radiansPerHertz);
    }
    recomputeAll = false;
}

__attribute__((always_inline)) inline void BandFilter::finish(const DesignPlan &plan, bool rateUsable) noexcept {
    if (plan.shelfBeta) shelfBeta = std::sqrt(amplitude) / cachedBandwidth;
    computeCoefficients(rateUsable);
    // A new type starts from silence: nothing of the old design is left to ring.
    if (!plan.newType) noteLeap(plan.formerA1, plan.formerA2);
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

// Plans only the costly work whose input changed. Each test compares the
// argument as passed with the limited value cached from the last design.
__attribute__((always_inline)) inline void BandFilter::planCached(DesignPlan &plan, const DesignRequest &request,
                                                                  const double &radiansPerHertz) noexcept {
    const float frequency = request.frequency, bandwidth = request.bandwidth, gain = request.gain;
    const auto newBandwidth = [&] {
        cachedBandwidth = limit(bandwidth, minBandwidthOctaves, maxBandwidthOctaves);
        plan.bandwidth = cachedBandwidth;
        plan.alpha = true;
    };
    const auto newGain = [&] {
        cachedGain = limit(gain, minGainDb, maxGainDb);
        plan.gain = cachedGain;
        plan.amplitude = true;
    };
    bool changed = true;
    if (recomputeAll || frequency != cachedFrequency) {
        cachedFrequency = limitFrequency(frequency, radiansPerHertz);
        plan.frequency = cachedFrequency;
        plan.omega = true;
        newBandwidth(); // alpha follows the frequency
        if (recomputeAll || gain != cachedGain) newGain();
    } else if (gain != cachedGain) {
        newGain();
        if (bandwidth != cachedBandwidth) newBandwidth();
    } else if (bandwidth != cachedBandwidth) {
        newBandwidth();
    } else {
        changed = false;
    }
    plan.shelfBeta = request.type != Peak && changed;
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
