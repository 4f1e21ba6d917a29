// The host's numbers for the equaliser's pins: the input, four controls per
// band (frequency, gain, bandwidth, type), the output.
#pragma once

#include <cstdint>

namespace orvane::conformance {

constexpr int32_t equaliserPins = 22;
constexpr int32_t bandCount = 5;
constexpr int32_t inputPin = 0;
constexpr int32_t outputPin = 21;

// band counts from 0
constexpr int32_t freqPin(int32_t band) { return 1 + 4 * band; }
constexpr int32_t gainPin(int32_t band) { return 2 + 4 * band; }
constexpr int32_t bwPin(int32_t band) { return 3 + 4 * band; }
constexpr int32_t typePin(int32_t band) { return 4 + 4 * band; }

// Band type numbers as the Type pins offer them.
enum : int16_t { LoPass = 0, HiPass, BandPass1, BandPass2, Notch, AllPass, Peak, LoShelf, HiShelf };

} // namespace orvane::conformance
