// Test signals the benchmark feeds: reproducible white noise and control sweeps.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::bench {

// Uniform white noise in [-amplitude, amplitude), the same in every build.
std::vector<float> whiteNoise(int32_t length, float amplitude, uint32_t seed);

// A control stream that moves at every sample: `length` samples rising from
// `low` to just below `high`, the host's sample for each design value.
std::vector<float> controlRamp(int32_t length, float lowDesignValue, float highDesignValue);

// A frequency control swept by a sine LFO between two frequencies, evenly in
// octaves, over `length` samples at the benchmark's sample rate.
std::vector<float> frequencySweep(int32_t length, float lfoHz, float lowHz, float highHz);

} // namespace orvane::bench
