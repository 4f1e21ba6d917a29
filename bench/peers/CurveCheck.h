// Measures an equaliser's gain at a few frequencies from what it does to
// sine waves, so that a peer and Orvane are compared on the same footing.
#pragma once

#include "TimedEqualiser.h"

#include <cstdint>
#include <vector>

namespace orvane::bench {

// The six frequencies every peer is checked at, and how far off it may be.
extern const std::vector<double> checkFrequenciesHz;
constexpr double curveToleranceDb = 0.01;

// Runs `seconds` of noise through, for peers that glide to their settings.
void settle(TimedEqualiser &equaliser, const std::vector<float> &noise, double seconds, double sampleRate,
            uint32_t blockSize);

// Gain in dB at each frequency: a sine through it, the transient let pass,
// then amplitude fitted by least squares over a stretch of its output.
std::vector<double> measureGainsDb(TimedEqualiser &equaliser, const std::vector<double> &frequenciesHz,
                                   double sampleRate, uint32_t blockSize);

} // namespace orvane::bench
