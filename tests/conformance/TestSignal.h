// Deterministic input for the filtering tests.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::conformance {

// Uniform noise in [-0.5, 0.5] that never holds an exact zero, so no sample
// of it is taken for silence.
inline std::vector<float> noise(size_t length, uint32_t seed = 1) {
    std::vector<float> samples(length);
    uint32_t state = seed;
    for (float &sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        if (sample == 0.0f) sample = 0.125f;
    }
    return samples;
}

} // namespace orvane::conformance
