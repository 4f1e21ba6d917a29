// The module run straight through the host emulator, without the tool: the
// reference that the tool's renders must match sample for sample.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orvane::tooltest {

struct DirectBand {
    int16_t type = 6; // the Type pins' numbers: Peak 6, LoShelf 7, HiPass 1, ...
    double frequencyHz = 1000.0;
    double gainDb = 0.0;
    double bandwidthOctaves = 3.0;
};

using DirectBands = std::array<DirectBand, 5>;

// One instance, the input streamed through in blocks of blockSize samples.
std::vector<float> renderThroughEmulator(const std::vector<float> &input, double sampleRate, int32_t blockSize,
                                         const DirectBands &bands);

} // namespace orvane::tooltest
