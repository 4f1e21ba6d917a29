// A plain five-band biquad cascade written from the textbook coefficient
// formulas, independent of the library, to check its output against. Every
// design is computed from scratch; no cache.
#pragma once

#include "EqualiserPins.h"

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace orvane::conformance {

// One band's controls as the host streams them: a tenth of each design value.
struct BandControls {
    int16_t type;
    float frequency; // tenths of Hz: 100.0 is 1 kHz
    float gain;      // tenths of dB
    float bandwidth; // tenths of octaves
};

using EqualiserControls = std::array<BandControls, bandCount>;

double radiansPerHertzAt(float sampleRate);

class ReferenceBand {
public:
    // A type other than the current one restarts the section from silence.
    void design(int32_t type, float frequencyHz, float bandwidthOctaves, float gainDb, double radiansPerHertz);
    // Scales the streamed values by ten, each product rounded to a float.
    void designFromControls(const BandControls &controls, double radiansPerHertz);
    // For a band that is expected to leave the signal unchanged.
    void passThrough();
    void clearHistory();
    // Every history value within 1e-12 of zero.
    bool atRest() const;
    double step(double x);
    // The section's gain at ω radians per sample.
    std::complex<double> response(double omega) const;
    // ω of the last design's frequency.
    double centre() const { return designedOmega; }

private:
    double designedOmega = 0.0;
    int32_t currentType = -6;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

class ReferenceCascade {
public:
    void design(const EqualiserControls &controls, double radiansPerHertz);
    void clearHistories();
    // Every band at rest: a zero input is then passed straight through.
    bool atRest() const;
    // Five bands in series in double precision, rounded to a float at the end.
    float process(float x);
    // The same, sample after sample, from the state the cascade is in.
    std::vector<float> process(const std::vector<float> &input);
    // The cascade's largest gain over frequency: on a fine logarithmic grid
    // from 10 Hz to Nyquist and at every band's own frequency.
    double largestGain(float sampleRate) const;

    std::array<ReferenceBand, bandCount> bands;
};

// A fresh cascade designed from `controls` at `sampleRate`, run over `input`.
std::vector<float> referenceOutput(const EqualiserControls &controls, float sampleRate,
                                   const std::vector<float> &input);

} // namespace orvane::conformance
