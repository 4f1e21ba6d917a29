// The equaliser's pins as one table: pin 0 is the input, then four controls per
// band (frequency, gain, bandwidth, type), then the output.
#pragma once

#include <cstdint>

class Module;
struct PinDescriptor;

constexpr int32_t equaliserPinCount = 22;
constexpr int32_t inputPin = 0;
constexpr int32_t outputPin = 21;
constexpr int32_t firstBandPin = 1;
constexpr int32_t pinsPerBand = 4;

// The choice list of every Type pin, exactly as hosts show it.
extern const char bandTypeList[];

// Fills what the table gives for pin `index` of `module`; false, writing
// nothing, outside 0..21.
bool describeEqualiserPin(Module &module, int32_t index, PinDescriptor &descriptor);
