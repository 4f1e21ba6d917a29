// The equaliser settings the benchmark plays, shared by the library runs, the
// reference cascade and the in-process checks.
#pragma once

#include "EqualiserLayout.h"

#include <array>
#include <cstdint>

namespace orvane::bench {

constexpr float sampleRate = 44100.0f;
constexpr int32_t steadyBlockSize = 256;

struct BandSetting {
    host::BandType type;
    float frequencyHz;
    float gainDb;
    float bandwidthOctaves;
};

using EqualiserSetting = std::array<BandSetting, host::equaliserBandCount>;

// Five peaking bands: 200 Hz +6 dB 1 oct, 500 Hz -4 dB 1 oct, 2 kHz +3 dB 2 oct,
// 5 kHz -6 dB 1 oct, 15 kHz +2 dB 1 oct.
extern const EqualiserSetting steadySetting;
// Automation bases: shelves and peaks, and the unshelved types 0-5.
extern const EqualiserSetting peakShelfSetting;
extern const EqualiserSetting typesZeroToFiveSetting;

using host::controlSample;
using host::designedValue;

} // namespace orvane::bench
