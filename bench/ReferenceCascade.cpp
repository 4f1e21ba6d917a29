/*
 * Designs peaking sections in double precision once, at construction, then runs them in series, a
 * section's output feeding the next one. Both process methods continue from the same stored
 * histories, so consecutive calls filter one unbroken signal. They differ in the order in which
 * the five products are summed, which affects rounding and how much of the sum waits for the
 * section before.
 */
#include "ReferenceCascade.h"

#include <cmath>

namespace orvane::bench {

Biquad peakingBiquad(const BandSetting &setting) {
    const double twoPi = 6.283185307179586;
    const double halfLn2 = 0.34657359027997264;
    const double omega = designedValue(controlSample(setting.frequencyHz)) * (twoPi / sampleRate);
    const double sn = std::sin(omega);
    const double cs = std::cos(omega);
    const double bandwidth = designedValue(controlSample(setting.bandwidthOctaves));
    // halfLn2 is ln(2) / 2, for a bandwidth in octaves; omega / sn makes up for the bilinear
    // transform's warping. As a divisor, sn must not be zero.
    const double alpha = sn * std::sinh(halfLn2 * bandwidth * omega / sn);
    // The exponent is dB / 40, as the gain acts in numerator and denominator: 6 dB gives 1.413,
    // squared 1.995 at the centre.
    const double amplitude = std::pow(10.0, designedValue(controlSample(setting.gainDb)) * 0.025);
    const double a0 = 1.0 + alpha / amplitude;
    return Biquad{(1.0 + alpha * amplitude) / a0,
                  -2.0 * cs / a0,
                  (1.0 - alpha * amplitude) / a0,
                  -2.0 * cs / a0,
                  (1.0 - alpha / amplitude) / a0,
                  0.0,
                  0.0,
                  0.0,
                  0.0};
}

ReferenceCascade::ReferenceCascade(const EqualiserSetting &setting) {
    for (size_t k = 0; k < sections.size(); ++k) sections[k] = peakingBiquad(setting[k]);
}

void ReferenceCascade::process(const float *input, float *output, int32_t count) {
    std::array<Biquad, host::equaliserBandCount> s = sections;
    for (int32_t i = 0; i < count; ++i) {
        double x = input[i];
        for (Biquad &b : s) {
            const double y = b.b1 * b.x1 + b.b2 * b.x2 - b.a1 * b.y1 - b.a2 * b.y2 + b.b0 * x;
            b.x2 = b.x1;
            b.x1 = x;
            b.y2 = b.y1;
            b.y1 = y;
            x = y;
        }
        output[i] = static_cast<float>(x);
    }
    // Without this write-back the next call would start from the old histories.
    sections = s;
}

void ReferenceCascade::processInputFirst(const float *input, float *output, int32_t count) {
    std::array<Biquad, host::equaliserBandCount> s = sections;
    for (int32_t i = 0; i < count; ++i) {
        double x = input[i];
        for (Biquad &b : s) {
            const double y = b.b0 * x + b.b1 * b.x1 + b.b2 * b.x2 - b.a1 * b.y1 - b.a2 * b.y2;
            b.x2 = b.x1;
            b.x1 = x;
            b.y2 = b.y1;
            b.y1 = y;
            x = y;
        }
        output[i] = static_cast<float>(x);
    }
    sections = s;
}

} // namespace orvane::bench
