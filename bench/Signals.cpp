/*
 * Three independent generators each size a vector up front, fill it by index and hand it back,
 * keeping no state between calls. Noise goes out as plain audio, while both sweeps turn every
 * design value into a control stream through controlSample.
 */
#include "Signals.h"

#include "BenchSettings.h"

#include <cmath>
#include <random>

namespace orvane::bench {

std::vector<float> whiteNoise(int32_t length, float amplitude, uint32_t seed) {
    // mt19937's sequence is fixed by the standard; the distributions are not.
    std::mt19937 generator(seed);
    std::vector<float> samples(static_cast<size_t>(length));
    for (float &sample : samples) {
        // Dividing a 32-bit draw by 2^32 gives a unit value from 0 to just below 1. A draw of
        // 2147483648 becomes 0.5, hence a sample of 0.
        const double unit = static_cast<double>(generator()) / 4294967296.0;
        sample = static_cast<float>((2.0 * unit - 1.0) * amplitude);
    }
    return samples;
}

std::vector<float> controlRamp(int32_t length, float lowDesignValue, float highDesignValue) {
    std::vector<float> samples(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        const float value = lowDesignValue + (highDesignValue - lowDesignValue) * static_cast<float>(i) /
                                                 static_cast<float>(length);
        samples[static_cast<size_t>(i)] = controlSample(value);
    }
    return samples;
}

std::vector<float> frequencySweep(int32_t length, float lfoHz, float lowHz, float highHz) {
    const double twoPi = 6.283185307179586;
    const double octaves = std::log2(static_cast<double>(highHz) / lowHz);
    std::vector<float> samples(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        const double phase = twoPi * lfoHz * i / sampleRate;
        // The sine moves the exponent between 0 and octaves. From 100 to 1600 Hz, octaves is 4 and
        // the sweep starts at 400 Hz.
        const double hz = lowHz * std::exp2(octaves * 0.5 * (1.0 + std::sin(phase)));
        samples[static_cast<size_t>(i)] = controlSample(static_cast<float>(hz));
    }
    return samples;
}

} // namespace orvane::bench
